#pragma once
// Unicode rules the label texts need (full lower-casing, white space, characters), taken
// from Qt's tables so they follow the Unicode data rather than an ASCII shortcut.

#include <string>
#include <string_view>
#include <vector>

namespace native_raster {

std::string unicode_lower(std::string_view text);
std::string ascii_lower(std::string_view text);
// Removes Unicode white space at both ends.
std::string trim_unicode(std::string_view text);
// Removes every Unicode white-space character.
std::string strip_unicode_space(std::string_view text);
// The text cut into its Unicode scalar values, each as its UTF-8 bytes.
std::vector<std::string> utf8_characters(std::string_view text);
std::size_t utf8_length(std::string_view text);
std::u32string utf32(std::string_view text);

}  // namespace native_raster
