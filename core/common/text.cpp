#include "core/common/text.h"

namespace common {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Scan {
    std::size_t length = 1;  // the sequence, or its maximal ill-formed part
    bool complete = false;
    char32_t code_point = 0;
};

// The byte ranges allowed after each lead byte are those of the Unicode table of well-formed
// sequences, so overlong forms, surrogates and values above U+10FFFF stop at their first
// wrong byte: that prefix is the maximal ill-formed subsequence.
Scan scan(std::string_view in, std::size_t i) {
    auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) return {1, true, lead};
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return {1, false, 0};
    }
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < need && j < in.size(); ++k, ++j) {
        auto c = static_cast<unsigned char>(in[j]);
        if (c < lo || c > hi) break;
        cp = (cp << 6) | (c & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    const std::size_t length = j - i;
    return {length, length == need + 1, cp};
}

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Utf8Char decode_utf8(std::string_view text, std::size_t pos) {
    Scan s = scan(text, pos);
    if (!s.complete) return {};
    return {s.code_point, s.length};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        Scan s = scan(text, i);
        if (!s.complete) return false;
        i += s.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Valid runs are copied whole: a search folds every product name through here.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        Scan s = scan(text, i);
        if (!s.complete) {
            out.append(text.substr(run, i - run));
            out.append(kReplacement);
            run = i + s.length;
        }
        i += s.length;
    }
    out.append(text.substr(run));
    return out;
}

bool is_unicode_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        Utf8Char c = decode_utf8(text, begin);
        if (c.length == 0 || !is_unicode_space(c.code_point)) break;
        begin += c.length;
    }
    // Walk forward and remember where the last non-space character ended, so that multi-byte
    // spaces at the end are recognised without decoding backwards.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        Utf8Char c = decode_utf8(text, i);
        const bool space = c.length != 0 && is_unicode_space(c.code_point);
        i += c.length == 0 ? 1 : c.length;
        if (!space) end = i;
    }
    return text.substr(begin, end - begin);
}

std::string_view trim_ascii_space(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t chars = 0, end = 0;
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && chars++ == count) break;
    }
    return text.substr(0, end);
}

std::string_view first_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t cut = max_bytes;
    // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace common
