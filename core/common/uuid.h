#pragma once
// Random version 4 UUIDs for every id the station makes (print jobs, reports, events, backup
// folders). One policy when the system's random source fails: the id is refused, never made
// up from the clock, since a guessable or repeated id could merge two jobs or two reports.

#include "core/common/result.h"

#include <string>

namespace common {

// 36 lower-case characters with hyphens. Error: "system random source is unavailable".
Result<std::string> new_uuid_v4();

}  // namespace common
