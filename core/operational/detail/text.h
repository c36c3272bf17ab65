#pragma once
// Text helpers of the record operations. Lengths and cuts count Unicode characters of UTF-8
// texts, never bytes, so a cut never splits a character.

#include "core/common/text.h"

#include <cstddef>
#include <string_view>

namespace operational::detail {

inline std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

inline std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

using common::first_chars;

}  // namespace operational::detail
