/*
 * Text and byte helpers for the printer model: UTF-8 checks and cuts, a hash, hex forms, a preview
 * of raw bytes and base64. The length and prefix functions share one walk over the text, so they
 * agree on what a character is, malformed bytes included. The helpers keep no state between calls.
 */
#include "core/printer/model/text.h"
#include "core/common/text.h"

#include "core/encoding/base64.h"

#include <fmt/format.h>

namespace printer::inline model {

namespace {

// The length of the character at `pos`; a malformed sequence counts one byte.
std::size_t char_length(std::string_view s, std::size_t pos) {
    const std::size_t n = common::decode_utf8(s, pos).length;
    // Without the step of one byte the walk in scalar_starts would stay at a malformed byte for
    // ever.
    return n == 0 ? 1 : n;
}

// Start offsets of every scalar, so trimming from the right can step back whole characters.
std::vector<std::size_t> scalar_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < s.size();) {
        starts.push_back(pos);
        pos += char_length(s, pos);
    }
    return starts;
}

}  // namespace

bool has_control_char(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const common::Utf8Char c = common::decode_utf8(text, pos);
        if (c.length == 0) {
            ++pos;  // a malformed byte is no control character
            continue;
        }
        // Covers tab and line breaks, DEL, and U+0080 to U+009F; U+00A0 is the first one past that
        // range to pass.
        if (c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F)) return true;
        pos += c.length;
    }
    return false;
}

std::size_t utf8_length(std::string_view text) {
    return scalar_starts(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
    const auto starts = scalar_starts(text);
    if (starts.size() <= max_chars) return std::string(text);
    // The start of the first character left out is the cut, so no character is split: "aéb" starts
    // at 0, 1 and 3, and a limit of 2 keeps 3 bytes.
    return std::string(text.substr(0, starts[max_chars]));
}

std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    // Taken as unsigned char, since a negative char would widen to set high bits and change the
    // hash of bytes from 0x80 up.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string hex_lower(std::uint64_t value, int width) {
    // The width is a minimum: 255 at width 4 gives "00ff", while a longer value is not cut.
    return fmt::format("{:0{}x}", value, width);
}

std::string hex_upper(std::uint64_t value, int width) {
    return fmt::format("{:0{}X}", value, width);
}

std::string readable_preview(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = data[i];
        // Judged byte by byte, so a two-byte UTF-8 character shows as two dots.
        if (b >= 0x20 && b <= 0x7E)
            out.push_back(static_cast<char>(b));
        else if (b == '\r')
            out += "\u21B5";
        else if (b == '\n')
            out += "\u23CE";
        else
            out += "\u00B7";
    }
    return out;
}

std::string hex_pairs(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i) out.push_back(' ');
        out += fmt::format("{:02X}", data[i]);
    }
    return out;
}

Base64Result decode_base64_strict(std::string_view text) {
    auto bytes = encoding::base64_decode(text);
    // Failure leaves the bytes unset and gives the decoder's text; success sets them and leaves
    // the text empty.
    if (!bytes) return {std::nullopt, std::move(bytes.error().text)};
    return {std::move(*bytes), {}};
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
    return encoding::base64_encode(std::span(data, size));
}

}  // namespace printer::inline model
