#pragma once
// Small text rules shared by the update records and checks: UTF-8 validity, white-space
// trimming, hexadecimal digests compared without regard to letter case.

#include <string>
#include <string_view>

namespace update {

bool is_valid_utf8(std::string_view text);

// Removes Unicode white space (ASCII blanks and line breaks, NEL, NBSP and the other
// White_Space code points) from both ends of a UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// Removes space, tab, line feed, carriage return, vertical tab and form feed from both ends.
std::string_view trim_ascii_space(std::string_view text);

// Equal length and equal characters with ASCII letter case ignored.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Exactly 64 characters, each 0-9, a-f or A-F.
bool is_sha256_hex(std::string_view text);

std::string to_lower_hex(const unsigned char* bytes, std::size_t size);

}  // namespace update
