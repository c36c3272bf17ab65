#pragma once
// Calendar dates that people read. The web front end sends production and expiry dates as
// UTC timestamps ("2025-05-17T22:30:00.000Z"); cut to their first ten characters they name
// the UTC day, which is the wrong day on labels printed in the evening east of Greenwich or in
// the morning west of it. Whoever prints a date passes the text through local_date_text first.

#include <string>
#include <string_view>

namespace barcode {

// A text that starts with "YYYY-MM-DD", then "T" or a blank, a time "hh:mm[:ss[.fraction]]"
// and a zone ("Z", "+hh:mm", "-hh:mm", "+hhmm" or "-hhmm"), and nothing after it: the station's
// local calendar date of that instant as "YYYY-MM-DD". Any other text is returned unchanged
// (a plain date, or a time without a zone, is already a local date).
std::string local_date_text(std::string_view text);

}  // namespace barcode
