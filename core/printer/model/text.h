#pragma once
// Small text helpers shared by the printer modules: control-character checks, FNV-1a hashes,
// the readable preview of printer answers and strict base64. All of them are pure functions;
// trims and case changes come from core/common/text.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printer::inline model {

using Bytes = std::vector<std::uint8_t>;

// True when the text holds a character below U+0020 or in U+007F..U+009F.
bool has_control_char(std::string_view text);
// Number of Unicode scalar values (invalid bytes count one each).
std::size_t utf8_length(std::string_view text);
// The first `max_chars` Unicode scalar values of the text.
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

// 32-bit FNV-1a (offset basis 2166136261, prime 16777619).
std::uint32_t fnv1a32(std::string_view bytes);
// Lower-case hexadecimal, zero-padded to `width` digits.
std::string hex_lower(std::uint64_t value, int width);
std::string hex_upper(std::uint64_t value, int width);

// Readable form of received bytes: 0x20..0x7E unchanged, CR as U+21B5, LF as U+23CE,
// anything else U+00B7.
std::string readable_preview(const std::uint8_t* data, std::size_t size);
// Two upper-case hexadecimal digits per byte, separated by single blanks.
std::string hex_pairs(const std::uint8_t* data, std::size_t size);

// Standard RFC 4648 base64 with "=" padding required; nothing else is allowed (no white space).
// On failure the error names the first offending position.
struct Base64Result {
    std::optional<Bytes> bytes;
    std::string error;
};
Base64Result decode_base64_strict(std::string_view text);
std::string encode_base64(const std::uint8_t* data, std::size_t size);

}  // namespace printer::inline model
