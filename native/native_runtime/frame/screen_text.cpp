/*
 * Shortens UTF-8 text to a bounded number of characters in one forward pass, then converts it for
 * Qt.
 */
#include "native/native_runtime/frame/screen_text.h"

#include "native/native_runtime/frame/qt_strings.h"

namespace native_runtime {

namespace {

bool is_continuation_byte(char c) {
    // Continuation bytes have the top bits 10: 0xA9 & 0xC0 gives 0x80, while the lead byte 0xC3
    // gives 0xC0.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string screen_chars(std::string_view text) {
    std::size_t chars = 0, at = 0, kept_bytes = 0;
    while (at < text.size()) {
        // Remembers where character 300 starts, but cuts only if a 301st follows; exactly 300 are
        // returned whole.
        if (chars == kScreenTextChars - 1) kept_bytes = at;
        if (chars == kScreenTextChars) return std::string(text.substr(0, kept_bytes)) + "…";
        // One character: a lead byte and at most three continuation bytes.
        std::size_t next = at + 1;
        while (next < text.size() && next - at < 4 && is_continuation_byte(text[next])) ++next;
        at = next;
        ++chars;
    }
    return std::string(text);
}

QString screen_text(std::string_view text) {
    return qs(screen_chars(text));
}

}  // namespace native_runtime
