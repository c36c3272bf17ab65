#include "core/generator/detail/text.h"

#include <cmath>
#include <limits>

namespace generator::detail {
std::int64_t nearest(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::floor(v + 0.5);
    // 2^63 is exactly representable; anything at or above it saturates.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace generator::detail
