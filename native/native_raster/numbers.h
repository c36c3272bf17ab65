#pragma once
// Number reading and rounding shared by every drawer and encoder. Label documents arrive from
// the designer with numbers as JSON numbers or as numeric texts, so one rule reads both.

#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace native_raster {

// A JSON number as a double; a text holding a decimal floating-point number (optional sign,
// digits, point, exponent, or inf/infinity/nan in any case) with no blanks around it; anything
// else is not a number (nullopt). Non-finite values are returned as they are.
std::optional<double> read_number(const json::Json& value);

// The member `key` of `object` read as a number, only when it is finite.
std::optional<double> finite_member(const json::Json& object, std::string_view key);

// The member as a finite number, else `fallback`.
double number_or(const json::Json& object, std::string_view key, double fallback);

// The member when it is a JSON string, else nullptr.
const std::string* string_member(const json::Json& object, std::string_view key);

// The element's "id" for messages, empty when it has none.
std::string element_id(const json::Json& element);

// Round half away from zero, converted with saturation.
std::int32_t round_to_i32(double v);
std::int64_t round_to_i64(double v);
std::uint64_t round_to_u64(double v);

// A canvas position in dots: round(v × scale) in 32-bit float arithmetic.
std::int32_t to_dots(double v, float scale);
// A canvas size in dots: the same but at least 1.
std::int32_t to_size_dots(double v, float scale);

// The shortest decimal text that reads back as the same double (250, 203.5, -90).
std::string shortest_decimal(double v);

// Quarter turns for a rotation in degrees: r = rotation mod 360 in 0..360, q = round(r / 90);
// nullopt when r is more than 0.01 degrees from 90 × q, else q mod 4.
std::optional<int> quarter_turns(double rotation);

}  // namespace native_raster
