/*
 * Text and byte helpers: UTF-8 checking, trimming, counting and cutting, ASCII case changes, a
 * 32-bit hash, and hex, preview and Base64 forms of raw bytes. The UTF-8 functions walk the text
 * through one decoder that advances at least one byte per step, so malformed input neither stops
 * nor stalls them. Except for the validity check and the Base64 decoder, which report bad input,
 * functions carry on with whatever bytes they get. Nothing here keeps state between calls.
 */
#include "core/printer/text.h"

#include "core/encoding/base64.h"

#include <fmt/format.h>

namespace printer {

namespace {

// Decodes one UTF-8 scalar at `pos`; returns the code point and its length, or U+FFFD and 1
// for a malformed sequence. Overlong forms (C0 80 for NUL), surrogates and values above
// U+10FFFF are malformed: they are how bytes that are not text pass for text.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t pos) {
    // The caller guarantees pos < s.size(); there is no check for an empty rest.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte without a lead (80 to BF) or a lead of F8 and above ends here.
        return {0xFFFD, 1};
    }
    // A sequence cut off by the end of the text consumes one byte, so its remaining bytes are
    // decoded on their own.
    if (pos + len > s.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` catches overlong forms: E0 80 AF yields 0x2F, below the 0x800 that three bytes must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
    return {cp, len};
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Start offsets of every scalar, so trimming from the right can step back whole characters.
std::vector<std::size_t> scalar_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < s.size();) {
        starts.push_back(pos);
        pos += decode_at(s, pos).second;
    }
    return starts;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [cp, len] = decode_at(text, pos);
        // A literal U+FFFD is three bytes; a malformed byte decodes to it with length 1.
        if (cp == 0xFFFD && len == 1) return false;
        pos += len;
    }
    return true;
}

std::string trim_unicode(std::string_view text) {
    const auto starts = scalar_starts(text);
    std::size_t first = 0;
    while (first < starts.size() && is_unicode_space(decode_at(text, starts[first]).first)) ++first;
    // `last` is one past the final kept scalar, as an index into `starts` and not a byte offset.
    std::size_t last = starts.size();
    while (last > first && is_unicode_space(decode_at(text, starts[last - 1]).first)) --last;
    if (first == last) return {};
    const std::size_t begin = starts[first];
    // The kept part ends where the first trimmed scalar starts: for 20 61 C2 A0 the starts are 0,
    // 1, 2, so bytes 1 to 2 remain, "a".
    const std::size_t end = last < starts.size() ? starts[last] : text.size();
    return std::string(text.substr(begin, end - begin));
}

// Bytes from 0x80 up stay as they are, so multi-byte characters survive and the result does not
// depend on the locale.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Tests code points, not bytes: the 85 inside C5 85 (U+0145) is no control character, while C2 85
// (U+0085) is. Malformed bytes decode to U+FFFD and do not count as controls.
bool has_control_char(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [cp, len] = decode_at(text, pos);
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
        pos += len;
    }
    return false;
}

// Counts scalars, with each malformed byte as one; a combining mark counts separately from its
// base letter.
std::size_t utf8_length(std::string_view text) {
    return scalar_starts(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
    const auto starts = scalar_starts(text);
    // Also keeps the index below in range, since starts[max_chars] exists only when there are more
    // scalars than that.
    if (starts.size() <= max_chars) return std::string(text);
    return std::string(text.substr(0, starts[max_chars]));
}

std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on.
        h *= 16777619u;
    }
    return h;
}

// `width` is a minimum: 0xAB at width 4 gives "00ab", but 0x12345 keeps its five digits.
std::string hex_lower(std::uint64_t value, int width) {
    return fmt::format("{:0{}x}", value, width);
}

std::string hex_upper(std::uint64_t value, int width) {
    return fmt::format("{:0{}X}", value, width);
}

// Yields one visible character per input byte, so a two-byte UTF-8 letter shows as two dots.
std::string readable_preview(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = data[i];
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
    // On failure the value is empty and the second member carries the decoder's error text; on
    // success that text is empty.
    if (!bytes) return {std::nullopt, std::move(bytes.error().text)};
    return {std::move(*bytes), {}};
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
    return encoding::base64_encode(std::span(data, size));
}

}  // namespace printer
