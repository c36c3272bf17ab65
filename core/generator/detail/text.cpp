#include "core/generator/detail/text.h"

#include <cmath>
#include <limits>

namespace generator::detail {
namespace {

bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
    size_t begin = 0;
    size_t end = 0;
    bool seen = false;
    size_t offset = 0;
    for_each_code_point(text, [&](std::uint32_t cp, std::string_view bytes) {
        if (!is_white_space(cp)) {
            if (!seen) begin = offset;
            seen = true;
            end = offset + bytes.size();
        }
        offset += bytes.size();
    });
    if (!seen) return text.substr(text.size());
    return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::int64_t nearest(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::floor(v + 0.5);
    // 2^63 is exactly representable; anything at or above it saturates.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace generator::detail
