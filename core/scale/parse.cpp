/*
 * Turns one raw frame into a reading in kilograms, by the rules of the given ScaleParserKind.
 * parse_frame_checked hands the binary kinds to their byte parsers and gives the others the frame
 * as valid UTF-8 text. Those text parsers take a status, number and unit from the text, convert
 * the number with parse_signed_weight or parse_decimal, and finish in in_kg, which applies the
 * unit factor. A frame that does not fit gives an empty reading, not an error. The compiled
 * patterns are the only state shared between calls.
 */
#include "core/scale/parse.h"

#include "core/scale/regex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace scale {
namespace {

using detail::Match;
using detail::Regex;

// At s[i]: the length of the valid UTF-8 sequence there (valid = true), or the length of the
// broken sequence to replace by one U+FFFD (its longest prefix that could have been valid).
struct Utf8Step {
    bool valid;
    // At least 1, so a loop that adds it always moves on.
    std::size_t length;
};

// i must be inside s. lo and hi bound the second byte only; later bytes need just the continuation
// bits.
Utf8Step utf8_step(std::span<const std::uint8_t> s, std::size_t i) {
    std::uint8_t b = s[i];
    if (b < 0x80) return {true, 1};
    std::size_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        // After E0 a lower second byte would be an overlong form; after ED a higher one would be a
        // surrogate.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        // The same for four bytes: F0 excludes overlong forms, F4 excludes values above U+10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return {false, 1};
    }
    if (i + 1 >= s.size() || s[i + 1] < lo || s[i + 1] > hi) return {false, 1};
    for (std::size_t k = 2; k < len; ++k) {
        // The k bytes so far count as one broken sequence, and the byte that broke it is read
        // afresh: E2 82 41 gives length 2, then a valid "A".
        if (i + k >= s.size() || (s[i + k] & 0xC0) != 0x80) return {false, k};
    }
    return {true, len};
}

// The frame as text: valid UTF-8 is used in place; otherwise every broken sequence becomes
// U+FFFD in `storage`, so a stray byte from line noise does not hide the rest of the line.
std::string_view frame_text(std::span<const std::uint8_t> frame, std::string& storage) {
    const char* chars = reinterpret_cast<const char*>(frame.data());
    std::size_t i = 0;
    while (i < frame.size()) {
        auto step = utf8_step(frame, i);
        if (!step.valid) break;
        i += step.length;
    }
    // The view points into the frame here and into storage below, so the caller must keep both
    // alive while it uses the text or a match in it.
    if (i == frame.size()) return {chars, frame.size()};
    // Copies the part already found valid; the second loop goes on from the first broken byte.
    storage.assign(chars, i);
    while (i < frame.size()) {
        auto step = utf8_step(frame, i);
        if (step.valid) {
            storage.append(chars + i, step.length);
        } else {
            storage.append("\xEF\xBF\xBD");
        }
        i += step.length;
    }
    return storage;
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Kilograms per unit for the units the station understands; nothing for any other unit.
std::optional<double> kg_per_unit(std::string_view unit) {
    char lower[3] = {};
    // Must come before the copy: it keeps the writes inside lower. An empty unit matches no name
    // and gives nothing, so callers treat "no unit" separately.
    if (unit.size() > 2) return std::nullopt;
    for (std::size_t i = 0; i < unit.size(); ++i) lower[i] = ascii_lower(unit[i]);
    std::string_view u(lower, unit.size());
    if (u == "kg") return 1.0;
    if (u == "g") return 0.001;
    if (u == "lb") return 0.45359237;
    if (u == "oz") return 0.028349523125;
    if (u == "ct") return 0.0002;
    return std::nullopt;
}

// The unit of a match whose unit group is optional: the group when set; otherwise the ASCII
// letters right after the match, so that "1.5 KG" or "1.5 lb" are read for what they are and
// a frame in an unknown unit ("pcs") is refused rather than taken as kilograms. A lone letter
// there that names no unit is the scale's status flag ("1.500 S" stable, "1.234 N" net), not
// a unit. Empty: no unit.
std::string_view unit_after(const Match& m, std::size_t group, std::string_view text) {
    if (m.has(group)) return m.group(group);
    // Scanning starts right at the match's end and stops at the first non-letter, so white space
    // before a unit must belong to the match.
    std::size_t end = m.end;
    while (end < text.size() && is_ascii_letter(text[end])) ++end;
    std::string_view letters = text.substr(m.end, end - m.end);
    // A lone "g" names a unit and is kept; a lone "S" does not and is dropped.
    if (letters.size() == 1 && !kg_per_unit(letters)) return {};
    return letters;
}

// weight (in `unit`, empty meaning kg) converted to a kg reading.
std::optional<ScaleReading> in_kg(double weight, std::string_view unit, bool stable,
                                  bool marked_unstable) {
    // An unknown unit discards the whole reading. For "g", 500 becomes 500 * 0.001 = 0.5.
    double factor = 1.0;
    if (!unit.empty()) {
        auto f = kg_per_unit(unit);
        if (!f) return std::nullopt;
        factor = *f;
    }
    // unit and tare are not set here and keep the defaults of ScaleReading.
    ScaleReading r;
    r.weight = weight * factor;
    r.stable = stable;
    r.marked_unstable = marked_unstable;
    return r;
}

std::optional<double> parse_decimal(std::string_view text) {
    // std::from_chars refuses a leading "+", so one is removed first; a second one is an error. A
    // leading "-" is left for from_chars to read.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "1.5x" fails, and isfinite refuses "inf" and "nan", which
    // from_chars would accept.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Each pattern is compiled on first use and shared by all threads afterwards.
template <const std::string_view& Pattern>
const Regex& compiled() {
    // Each Pattern has its own instantiation and so its own static; the language guarantees a
    // single initialisation even when threads arrive together.
    static const Regex regex(Pattern);
    return regex;
}

// Looks at the whole text and is case-sensitive: one capital S anywhere is enough.
bool contains_s(std::string_view text) {
    return text.find('S') != std::string_view::npos;
}

// The weight is taken as kilograms, with no look at a unit. The caller decides `stable`, and
// marked_unstable stays false because no status was read.
std::optional<ScaleReading> decimal_in(std::string_view text, bool stable) {
    auto m = compiled<DECIMAL_REGEX>().search(text);
    if (!m) return std::nullopt;
    auto w = parse_signed_weight(m->group(1), m->group(2));
    if (!w) return std::nullopt;
    return in_kg(*w, {}, stable, false);
}

// Groups are status, sign, digits and unit: "ST", "-", "1.250", "kg" give a stable -1.25. A status
// other than "ST" marks the reading unstable.
std::optional<ScaleReading> parse_cas(std::string_view text) {
    auto m = compiled<CAS_REGEX>().search(text);
    if (!m) return std::nullopt;
    auto w = parse_signed_weight(m->group(2), m->group(3));
    if (!w) return std::nullopt;
    bool stable = m->group(1) == "ST";
    return in_kg(*w, m->group(4), stable, !stable);
}

std::optional<ScaleReading> parse_p1(std::string_view text) {
    auto m = compiled<MASSA_P1_REGEX>().search(text);
    // The looser decimal pattern is tried only when this one finds nothing; a match with an
    // unreadable number ends without a reading.
    if (!m) return decimal_in(text, contains_s(text));
    auto w = parse_signed_weight(m->group(2), m->group(3));
    if (!w) return std::nullopt;
    bool stable = m->group(1) == "S";
    return in_kg(*w, m->group(4), stable, !stable);
}

std::optional<ScaleReading> parse_atb(std::string_view text) {
    auto m = compiled<MASSA_ATB_REGEX>().search(text);
    if (!m) return std::nullopt;
    auto w = parse_signed_weight(m->group(1), m->group(2));
    if (!w) return std::nullopt;
    // A missing S makes the reading not stable, but not marked unstable either.
    return in_kg(*w, unit_after(*m, 3, text), contains_s(text), false);
}

std::optional<ScaleReading> parse_and(std::string_view text) {
    auto m = compiled<AND_REGEX>().search(text);
    // The "OL" status yields no reading, even if digits follow it.
    if (!m || m->group(1) == "OL") return std::nullopt;
    auto w = parse_signed_weight(m->group(2), m->group(3));
    if (!w) return std::nullopt;
    // Two separate tests: a status that is neither "ST" nor "US" leaves both flags false.
    return in_kg(*w, m->group(4), m->group(1) == "ST", m->group(1) == "US");
}

std::optional<ScaleReading> parse_dibal(std::string_view text) {
    auto m = compiled<DECIMAL_REGEX>().search(text);
    // Requires an explicit sign, unlike decimal_in, which takes an unsigned number from the same
    // pattern.
    if (!m || m->group(1).empty()) return std::nullopt;
    auto w = parse_signed_weight(m->group(1), m->group(2));
    if (!w) return std::nullopt;
    // Each reading accepted here counts as stable, since no status is looked at.
    return in_kg(*w, {}, true, false);
}

std::optional<ScaleReading> parse_common_ascii(std::string_view text) {
    auto m = compiled<COMMON_ASCII_REGEX>().search(text);
    if (!m) return std::nullopt;
    auto w = parse_signed_weight(m->group(1), m->group(2));
    if (!w) return std::nullopt;
    // With no status read, both flags stay false.
    return in_kg(*w, unit_after(*m, 3, text), false, false);
}

std::optional<ScaleReading> parse_dini(std::string_view text) {
    auto m = compiled<DINI_ARGEO_REGEX>().search(text);
    if (!m) return std::nullopt;
    std::string_view status = m->group(1);
    if (status != "ST" && status != "US") return std::nullopt;
    // Group 2 goes to parse_decimal whole, so a leading sign is read as part of the number.
    auto w = parse_decimal(m->group(2));
    if (!w) return std::nullopt;
    return in_kg(*w, unit_after(*m, 3, text), status == "ST", status == "US");
}

// Tokens separated by runs of white space.
std::optional<ScaleReading> parse_sics(std::string_view text) {
    std::string_view tokens[4];
    std::size_t count = 0;
    std::size_t i = 0;
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    // Stops after four tokens and ignores the rest of the line. "S S 1.234 g" gives a stable
    // 0.001234, "S D 1.234" an unstable 1.234.
    while (i < text.size() && count < 4) {
        while (i < text.size() && is_space(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        // Trailing white space leaves i at start and adds no empty token.
        if (i > start) tokens[count++] = text.substr(start, i - start);
    }
    // Status, state and number are required; the unit may be missing and then means kilograms.
    if (count < 3 || tokens[0] != "S" || tokens[1] == "I") return std::nullopt;
    auto w = parse_decimal(tokens[2]);
    if (!w) return std::nullopt;
    bool stable = tokens[1] == "S";
    return in_kg(*w, count >= 4 ? tokens[3] : std::string_view{}, stable, !stable);
}

// p must have four readable bytes, lowest first. They are joined as unsigned so that the top byte
// is not shifted into a sign bit; FE FF FF FF gives -2.
std::int32_t le32(const std::uint8_t* p) {
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) |
                      (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

FrameParse parse_massak_100(std::span<const std::uint8_t> frame) {
    auto found =
        std::search(frame.begin(), frame.end(), kMassak100Header.begin(), kMassak100Header.end());
    if (found == frame.end()) return {};
    auto at = frame.subspan(static_cast<std::size_t>(found - frame.begin()));
    // Keeps the fixed offsets read below, up to at[11], inside the frame whatever length it
    // states.
    if (at.size() < 14) return {};
    std::size_t length = static_cast<std::size_t>(at[3]) | (static_cast<std::size_t>(at[4]) << 8);
    // The checksum covers the payload; without all of it the weight cannot be trusted.
    if (at.size() < length + 7) return {};
    // The payload starts at 5 and the checksum follows it, low byte first: with length 8 it sits
    // at 13 and 14.
    std::uint16_t sent = static_cast<std::uint16_t>(at[5 + length] | (at[6 + length] << 8));
    // The true flag tells a damaged frame from one that is merely absent or incomplete.
    if (massak_crc16(at.subspan(5, length)) != sent) return {std::nullopt, true};
    bool stable = at[11] == 1;
    ScaleReading r;
    // Bytes 6 to 9 hold signed thousandths: DC 05 00 00 is 1500, so the weight is 1.5.
    r.weight = le32(at.data() + 6) / 1000.0;
    r.stable = stable;
    r.marked_unstable = !stable;
    return {r, false};
}

std::optional<ScaleReading> parse_massak_j(std::span<const std::uint8_t> frame) {
    if (frame.size() < 5) return std::nullopt;
    // A signed 16-bit count of thousandths, low byte first: D2 04 is 1234, so 1.234.
    auto raw = static_cast<std::int16_t>(frame[2] | (frame[3] << 8));
    double weight = raw / 1000.0;
    // Taking fabs first keeps the sign bit from turning an already negative value positive: -0.5
    // stays -0.5.
    if (frame[0] & 0x40) weight = -std::fabs(weight);
    bool stable = (frame[0] & 0x80) != 0;
    ScaleReading r;
    r.weight = weight;
    r.stable = stable;
    r.marked_unstable = !stable;
    return r;
}

}  // namespace

std::optional<double> parse_signed_weight(std::string_view sign, std::string_view number) {
    // The sign must come only through `sign`. Otherwise "-" with "-5" would negate twice and give
    // 5.
    if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
    auto value = parse_decimal(number);
    if (!value) return std::nullopt;
    // Anything but "-", the empty sign included, means positive.
    return sign == "-" ? -*value : *value;
}

std::optional<ScaleReading> parse_decimal_fallback(std::span<const std::uint8_t> frame,
                                                   bool stable) {
    std::string storage;
    return decimal_in(frame_text(frame, storage), stable);
}

// A bitwise CRC with polynomial 0x1021 and start value 0. Each byte is mixed in after the shift,
// not before it, so a routine that mixes it in first gives other results. The body 01 gives
// 0x0001, 01 00 gives 0x0100 and 01 00 00 gives 0x1021; an empty body gives 0.
std::uint16_t massak_crc16(std::span<const std::uint8_t> body) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : body) {
        std::uint16_t a = 0;
        std::uint16_t temp = static_cast<std::uint16_t>((crc >> 8) << 8);
        for (int bit = 0; bit < 8; ++bit) {
            if ((temp ^ a) & 0x8000) {
                a = static_cast<std::uint16_t>((a << 1) ^ 0x1021);
            } else {
                a = static_cast<std::uint16_t>(a << 1);
            }
            temp = static_cast<std::uint16_t>(temp << 1);
        }
        crc = static_cast<std::uint16_t>(a ^ (crc << 8) ^ byte);
    }
    return crc;
}

FrameParse parse_frame_checked(ScaleParserKind kind, std::span<const std::uint8_t> frame) {
    // Binary kinds leave before frame_text, because replacing bytes with U+FFFD would shift
    // offsets and change values.
    if (kind == ScaleParserKind::massak_100) return parse_massak_100(frame);
    if (kind == ScaleParserKind::massak_j) return {parse_massak_j(frame), false};
    if (kind == ScaleParserKind::simulator) return {};
    // Declared out here because `text` may point into it until the parser returns.
    std::string storage;
    std::string_view text = frame_text(frame, storage);
    switch (kind) {
        case ScaleParserKind::cas:
            return {parse_cas(text)};
        case ScaleParserKind::mettler_sics:
            return {parse_sics(text)};
        case ScaleParserKind::massak_p1:
            return {parse_p1(text)};
        case ScaleParserKind::massak_lite:
        case ScaleParserKind::shtrih_m:
        case ScaleParserKind::generic:
            // These kinds ignore any status in the text, so the reading is never reported stable
            // here.
            return {decimal_in(text, false)};
        case ScaleParserKind::massak_astb:
            return {parse_atb(text)};
        case ScaleParserKind::massak_cont:
        case ScaleParserKind::massak_astbp:
        case ScaleParserKind::mertech:
            return {decimal_in(text, contains_s(text))};
        case ScaleParserKind::and_standard:
            return {parse_and(text)};
        case ScaleParserKind::dibal:
            return {parse_dibal(text)};
        case ScaleParserKind::common_ascii:
            return {parse_common_ascii(text)};
        case ScaleParserKind::dini_argeo:
            return {parse_dini(text)};
        // A kind without a case gives no reading.
        default:
            return {};
    }
}

}  // namespace scale
