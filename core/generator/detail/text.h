#pragma once
// Small text helpers shared by the generator's readers, rules and writers. Texts are UTF-8;
// "ASCII lower case" touches only the letters A to Z.

#include <cstdint>
#include <string>
#include <string_view>

namespace generator::detail {

// Calls fn(code_point) for every character; a byte that does not start a valid sequence is
// reported as itself so that callers still see it.
template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = b0;
        size_t len = 1;
        if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < text.size()) {
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < text.size()) {
            cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if (b0 >= 0xF0 && i + 3 < text.size()) {
            cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        fn(cp, text.substr(i, len));
        i += len;
    }
}

// U+0000..U+001F and U+007F..U+009F.
inline bool is_control(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Any byte outside the printable ASCII range 0x20..0x7E.
inline bool has_byte_outside_printable_ascii(std::string_view text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return true;
    }
    return false;
}

// floor(v + 0.5) as a signed 64-bit integer, saturating; NaN gives 0.
std::int64_t nearest(double v);

}  // namespace generator::detail
