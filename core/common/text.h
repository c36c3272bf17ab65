#pragma once
// The station's one kit for small text rules: UTF-8 decoding, validation and lossy repair,
// white-space trimming and ASCII case changes. Pure functions, safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 0;  // bytes taken; 0 when the sequence at the position is ill-formed
};

// The well-formed sequence starting at `pos` (shortest form, no surrogates, at most
// U+10FFFF); length 0 when there is none there. `pos` must be inside the text.
Utf8Char decode_utf8(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// The text with each maximal ill-formed subsequence replaced by one U+FFFD, as Unicode
// recommends; a valid text comes back unchanged.
std::string utf8_lossy(std::string_view text);

// The White_Space code points: ASCII blanks and line breaks, NEL, NBSP, the Ogham space, the
// en/em spaces up to the hair space, the line and paragraph separators, the narrow NBSP, the
// medium mathematical space and the ideographic space.
bool is_unicode_space(char32_t code_point);

// Unicode white space removed from both ends of UTF-8 text (ill-formed bytes are kept).
std::string_view trim_unicode_space(std::string_view text);
// Space, tab, line feed, carriage return, vertical tab and form feed removed from both ends.
std::string_view trim_ascii_space(std::string_view text);

// The first `count` characters of UTF-8 text: a character starts at every byte that is not a
// continuation byte, so a cut never splits a sequence.
std::string_view first_chars(std::string_view text, std::size_t count);

// The longest start of UTF-8 text within `max_bytes` bytes that ends between two characters.
std::string_view first_bytes(std::string_view text, std::size_t max_bytes);

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace common
