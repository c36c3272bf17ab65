#pragma once
// Counters that must stop at their limit rather than wrap around to a small number.

#include <cstdint>
#include <limits>

namespace common {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

}  // namespace common
