/*
 * Changes ASCII case, counts and cuts UTF-8 text by character, and trims blanks, returning new
 * values and leaving the input alone.
 */
#include "native/native_print/text.h"

#include <algorithm>

namespace native_print {
namespace {

// Bytes of the form 10xxxxxx continue a character, so "é" (C3 A9) counts once, by its first byte.
// Nothing here validates the UTF-8.
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string lower_ascii(std::string_view text) {
    std::string s(text);
    // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole.
    std::ranges::transform(s, s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return s;
}

std::string upper_ascii(std::string_view text) {
    std::string s(text);
    std::ranges::transform(s, s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return s;
}

std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](unsigned char c) { return !continuation(c); }));
}

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts where the next character begins, never inside one: for "éa" and a count of 1 that
        // is byte 2. A count of 0 gives an empty string.
        if (chars++ == count) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace native_print
