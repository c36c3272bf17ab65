#pragma once
// Number texts of the printer streams, written without locale or exponent.

#include <charconv>
#include <cstdint>
#include <string>

namespace generator::detail {

inline void append_integer(std::string& out, std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A value without fraction as an integer (15), any other in plain decimal notation with the
// fewest digits that read back to the same value (12.5).
void append_decimal(std::string& out, double v);

// Rounded to two decimals (half away from zero), without trailing zeros or point:
// 58.00 -> "58", 2.50 -> "2.5", 105.833 -> "105.83", 0 -> "0".
std::string mm_text(double v);

}  // namespace generator::detail
