/*
 * Compares and checks digest texts byte by byte, with no locale involved.
 */
#include "core/update/text.h"

#include "core/encoding/hex.h"

#include <cstdint>

namespace update {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only A to Z moves: 'A' (65) plus 32 is 'a' (97), while the bytes of multi-byte UTF-8
    // characters pass unchanged.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_sha256_hex(std::string_view text) {
    // 32 digest bytes make 64 digits, so an empty text fails here.
    if (text.size() != 64) return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::string to_lower_hex(const unsigned char* bytes, std::size_t size) {
    return encoding::lower_hex(std::span(bytes, size));
}

}  // namespace update
