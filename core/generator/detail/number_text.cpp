#include "core/generator/detail/number_text.h"

#include <cmath>

namespace generator::detail {

void append_decimal(std::string& out, double v) {
    if (v == 0) {
        out.push_back('0');  // also for -0
        return;
    }
    // Fixed notation of a finite double needs at most 309 integer digits plus the fraction.
    char buf[800];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

std::string mm_text(double v) {
    const double hundredths = std::round(v * 100.0);  // half away from zero
    if (hundredths == 0 || !std::isfinite(hundredths)) return "0";
    std::string out;
    append_decimal(out, hundredths / 100.0);
    // The shortest form of a value rounded to hundredths has at most two decimals.
    return out;
}

}  // namespace generator::detail
