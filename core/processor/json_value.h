#pragma once
// How JSON values from the station server become column values of "client_data.db", and the
// small readers the server's documents share (station numbers, identifiers, template texts).
// Pure functions; any thread.

#include "core/json/strict.h"
#include "core/sqlite/statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace processor {

// true/false -> 1/0; an integer in the signed 64-bit range -> that integer; a larger positive
// integer or a number with fraction or exponent -> real; a text -> the text; an object -> the
// value of its "id" member (again while that is an object), NULL without one; null, arrays
// and an absent member (a null Json) -> NULL.
sqlite::Value json_value_to_sql(const json::Json& value);

// A non-empty JSON text unchanged; any other value as compact JSON with ascending keys (the
// empty text becomes "\"\"", null becomes "null").
std::string structure_text(const json::Json& value);

// Compact JSON text with ascending keys; invalid UTF-8 is replaced rather than refused.
std::string compact_json(const json::Json& value);

// A JSON integer in the signed 64-bit range, or a text that after trimming blanks is
// non-empty ASCII digits fitting that range. Anything else (5.0, "+5", "5 5", true) is none.
std::optional<std::int64_t> read_integer_value(const json::Json& value);

// Decimal text with at least two digits, zero-padded: 7 -> "07", 0 -> "00", -5 -> "-5".
std::string station_number_text(std::int64_t number);

// ASCII white space (blank, tab, CR, LF, VT, FF) trimmed from both ends.
std::string_view trim_ascii(std::string_view text);

}  // namespace processor
