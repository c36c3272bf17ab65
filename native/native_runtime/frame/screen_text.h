#pragma once
// Texts that come from the server (product, task and operator names, articles, container and
// label names) reach the screen cut to what a line or a card can show. The text engine lays
// out every character it is given: a product name of ten million characters once held the
// window for seconds and a gigabyte. What is stored, and printed, stays whole.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace native_runtime {

// More than any line or card of the screens can show at the smallest type.
inline constexpr std::size_t kScreenTextChars = 300;

// `text` (UTF-8) when it has at most kScreenTextChars characters; otherwise its first
// kScreenTextChars - 1 characters and "…". The cut falls between characters, never inside
// one; a damaged byte run counts one character per four bytes at most, so it is bounded too.
std::string screen_chars(std::string_view text);

// The same as the QString the screens take.
QString screen_text(std::string_view text);

}  // namespace native_runtime
