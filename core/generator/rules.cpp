/*
 * Holds the content rules shared by the capability analysis and the generators, so that both
 * answer alike for the same filled content. One group says whether a text or barcode can be
 * written as a native command at all; the other gives the error wording for barcode values that
 * are too long or would print differently. The functions keep no changing state and can be called
 * in any order. Symbologies are compared as exact lower-case names, so callers pass the result of
 * normalize_symbology.
 */
#include "core/generator/rules.h"
#include "core/common/text.h"

#include "core/barcode/barcode.h"
#include "core/generator/detail/pattern.h"
#include "core/generator/detail/text.h"

#include <charconv>
#include <string>

namespace generator {
namespace {

const detail::Pattern& ai_marker_pattern() {
    static const detail::Pattern pattern(R"(\(\d{2,4}\))");
    return pattern;
}

// An empty text gives true, so callers for whom empty is wrong must test that first, as
// barcode_needs_bitmap does.
bool all_digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool has_control_character(std::string_view text) {
    bool found = false;
    detail::for_each_code_point(text, [&](std::uint32_t cp, std::string_view) {
        if (detail::is_control(cp)) found = true;
    });
    return found;
}

// A weight of 600 or more is bold, whether it comes as a number or as a numeric text.
bool is_bold(const json::Json& weight) {
    // JSON weights arrive in either form: 600 and "700" are bold, and so is a word containing
    // "bold", such as "SemiBold".
    if (weight.is_number()) return weight.get<double>() >= 600;
    if (!weight.is_string()) return false;
    const std::string& text = weight.get_ref<const std::string&>();
    if (common::ascii_lower(text).find("bold") != std::string::npos) return true;
    double n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text has to be the number: "700" counts, while "700px" stops early and " 700"
    // fails, since from_chars skips no blanks.
    return ec == std::errc() && end == text.data() + text.size() && n >= 600;
}

bool present_not_empty(const std::optional<std::string>& v) {
    return v && !v->empty();
}

}  // namespace

bool is_code39_text(std::string_view text) {
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '$' ||
                        c == '%' || c == '+' || c == '-' || c == '.' || c == '/';
        if (!ok) return false;
    }
    return true;
}

bool has_zpl_special_chars(std::string_view text) {
    return text.find_first_of("~_") != std::string_view::npos;
}

bool barcode_needs_bitmap(std::string_view symbology, std::string_view content) {
    // Tested ahead of the symbology rules because all_digits and is_code39_text both accept an
    // empty content.
    if (content.empty() || has_control_character(content)) return true;
    if (symbology == "ean13" || symbology == "ean8" || symbology == "upca" || symbology == "upce" ||
        symbology == "interleaved2of5") {
        return !all_digits(content);
    }
    if (symbology == "code39") return !is_code39_text(content);
    if (symbology == "code128") {
        for (char c : content) {
            // The cast matters where char is signed: a UTF-8 byte would be negative there and
            // never reach 0x80.
            if (static_cast<unsigned char>(c) >= 0x80 || c == '>' || c == '^' || c == '~') {
                return true;
            }
        }
        return false;
    }
    if (symbology == "datamatrix") return has_zpl_special_chars(content);
    return false;
}

std::optional<std::string> barcode_value_mismatch(std::string_view symbology,
                                                  std::string_view content) {
    // A value with a non-digit is left to the other rules; past this line the last character is
    // known to be a digit.
    if (!all_digits(content)) return std::nullopt;
    struct Checked {
        std::string_view symbology;
        std::size_t digits;
        std::string_view name;
    };
    constexpr Checked kChecked[] = {
        {"ean13", 13, "EAN-13"}, {"ean8", 8, "EAN-8"}, {"upca", 12, "UPC-A"}};
    for (const auto& [name, digits, shown] : kChecked) {
        // Only the full length carries a check digit to compare, so a 12-digit EAN-13 value
        // passes.
        if (symbology != name || content.size() != digits) continue;
        // The digit is computed from all but the last: "1234567890123" has 3 where 8 is due,
        // giving "EAN-13 check digit is 3, expected 8".
        const char expected = barcode::gs1_check_digit(content.substr(0, digits - 1));
        if (content.back() != expected)
            return std::string(shown) + " check digit is " + content.back() + ", expected " +
                   expected;
    }
    if (symbology == "interleaved2of5" && content.size() % 2 != 0)
        return "ITF value has an odd number of digits (" + std::to_string(content.size()) + ")";
    return std::nullopt;
}

std::optional<std::size_t> barcode_value_limit(std::string_view symbology) {
    struct Limit {
        std::string_view symbology;
        std::size_t bytes;
    };
    static constexpr Limit kLimits[] = {
        {"ean8", 8},      {"ean13", 13},       {"upca", 12},         {"upce", 8},
        {"code39", 128},  {"code128", 80},     {"gs1-128", 80},      {"interleaved2of5", 128},
        {"qrcode", 4096}, {"gs1qrcode", 4096}, {"datamatrix", 3116}, {"gs1datamatrix", 3116},
        {"pdf417", 1850}, {"azteccode", 3067},
    };
    // A name missing from the table yields no limit, which barcode_value_too_long takes as
    // permission for any length. A symbology added elsewhere therefore needs an entry here to be
    // bounded.
    for (const auto& limit : kLimits) {
        if (limit.symbology == symbology) return limit.bytes;
    }
    return std::nullopt;
}

std::optional<std::string> barcode_value_too_long(std::string_view symbology,
                                                  std::string_view content) {
    const auto limit = barcode_value_limit(symbology);
    // The limit itself is allowed: 80 bytes pass for code128, 81 are refused.
    if (!limit || content.size() <= *limit) return std::nullopt;
    return "barcode " + std::string(symbology) + " exceeds its " + std::to_string(*limit) +
           "-byte limit";
}

bool fails_gs1_rule(std::string_view symbology, std::string_view content) {
    if (symbology.starts_with("gs1") || symbology.starts_with("databar")) return true;
    // Only a "(" can start a marker; most contents have none.
    if (content.find('(') == std::string_view::npos) return false;
    // The pattern wants two to four digits between the brackets, so "(01)" and "(3103)" match but
    // "(1)" and "(12345)" do not.
    return ai_marker_pattern().search(content);
}

// Any single style or character the command cannot show is enough for true. Absent and empty style
// fields count as the default; the font family is compared without regard to case, the other
// styles exactly as written.
bool tspl_text_is_complex(const LabelElement& e, std::string_view content) {
    if (detail::has_byte_outside_printable_ascii(content)) return true;
    if (content.find_first_of("\"\n") != std::string_view::npos) return true;
    if (present_not_empty(e.fontFamily)) {
        const std::string family = common::ascii_lower(*e.fontFamily);
        if (family != "arial" && family != "0") return true;
    }
    if (present_not_empty(e.fontStyle) && *e.fontStyle != "normal") return true;
    if (is_bold(e.fontWeight)) return true;
    if (present_not_empty(e.textDecoration)) return true;
    if (e.textAlign && *e.textAlign == "justify") return true;
    if (e.verticalAlign && (*e.verticalAlign == "middle" || *e.verticalAlign == "bottom")) {
        return true;
    }
    return false;
}

}  // namespace generator
