#pragma once
// Numbers that must stop at their limit rather than wrap around.

#include <cstdint>
#include <limits>

namespace common {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// A stored 64-bit count as an int for the screen, held at int's limits.
inline int clamp_to_int(std::int64_t value) {
    return value < std::numeric_limits<int>::min()   ? std::numeric_limits<int>::min()
           : value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(value);
}

}  // namespace common
