#pragma once
// Small text helpers of the native print roads. Texts are UTF-8; "characters" are Unicode
// code points, as the operator counts them, never bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace native_print {

std::string lower_ascii(std::string_view text);
std::string upper_ascii(std::string_view text);
std::size_t char_count(std::string_view text);
// The first `count` characters of `text`.
std::string first_chars(std::string_view text, std::size_t count);
// Without leading and trailing blanks (space, tab, CR, LF).
std::string trimmed(std::string_view text);

}  // namespace native_print
