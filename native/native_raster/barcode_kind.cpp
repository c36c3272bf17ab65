/*
 * Decides which symbology an element asks for, what data it carries and whether a ZPL printer may
 * draw it itself. A type name is first normalised to one kind, and that kind then selects a row of
 * encoder settings and a content rule. The bitmap road reads that row and applies the rule, while
 * barcode_kind makes its own, narrower checks for the native command. Both take their data from
 * barcode_value, so they judge the same filled-in text.
 */
#include "native/native_raster/barcode.h"
#include "native/native_raster/barcode_kinds.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/unicode.h"

#include "core/generator/rules.h"

#include <zint.h>

#include <algorithm>

namespace native_raster {

namespace {

struct Alias {
    std::string_view name;
    std::string_view kind;
};

// Names are compared after normalising, so an entry must be in lower case with hyphens, never
// underscores. A kind without a row in kKinds, such as databarexpandedstacked, is recognised by
// name but has no encoder settings, so the bitmap road uses the element's preview picture or
// reports an error.
constexpr Alias kAliases[] = {
    {"code128", "code128"},
    {"code-128", "code128"},
    {"23", "code128"},
    {"", "code128"},
    {"ean13", "ean13"},
    {"ean-13", "ean13"},
    {"ean13kz", "ean13"},
    {"ean13-kz", "ean13"},
    {"21", "ean13"},
    {"ean8", "ean8"},
    {"ean-8", "ean8"},
    {"22", "ean8"},
    {"upca", "upca"},
    {"upc-a", "upca"},
    {"upc", "upca"},
    {"upce", "upce"},
    {"upc-e", "upce"},
    {"code39", "code39"},
    {"code-39", "code39"},
    {"gs1-128", "gs1-128"},
    {"gs1128", "gs1-128"},
    {"ean128", "gs1-128"},
    {"interleaved2of5", "interleaved2of5"},
    {"itf", "interleaved2of5"},
    {"itf14", "interleaved2of5"},
    {"itf-14", "interleaved2of5"},
    {"i2of5", "interleaved2of5"},
    {"qrcode", "qrcode"},
    {"qr", "qrcode"},
    {"gs1qrcode", "gs1qrcode"},
    {"gs1qr", "gs1qrcode"},
    {"gs-1", "gs1qrcode"},
    {"qrdatabar", "gs1qrcode"},
    {"datamatrix", "datamatrix"},
    {"dm", "datamatrix"},
    {"gs1datamatrix", "gs1datamatrix"},
    {"gs1dm", "gs1datamatrix"},
    {"pdf417", "pdf417"},
    {"azteccode", "azteccode"},
    {"aztec", "azteccode"},
    {"databarexpandedstacked", "databarexpandedstacked"},
    {"databar", "databarexpandedstacked"},
    {"gs1databar", "databarexpandedstacked"},
};

// Each kind must be spelled exactly as kAliases yields it. The number is the quiet zone in
// modules, added on both sides: a 101-module Code 128 takes 121, which in a 380-dot box leaves 3
// dots per module. Rows may share a zint symbology; encode_symbol then tells them apart by GS1
// mode or by kind and length.
constexpr BarcodeKindInfo kKinds[] = {
    {"ean8", BARCODE_EANX, ContentRule::Digits7or8, 10, Gs1Mode::Never, true},
    {"ean13", BARCODE_EANX, ContentRule::Digits12or13, 10, Gs1Mode::Never, true},
    {"upca", BARCODE_UPCA, ContentRule::Digits11or12, 10, Gs1Mode::Never, true},
    {"upce", BARCODE_UPCE, ContentRule::Digits6to8, 10, Gs1Mode::Never, true},
    {"code39", BARCODE_CODE39, ContentRule::Code39, 10, Gs1Mode::Never, true},
    {"code128", BARCODE_CODE128, ContentRule::Ascii, 10, Gs1Mode::WhenMarked, true},
    {"gs1-128", BARCODE_CODE128, ContentRule::Ascii, 10, Gs1Mode::Always, true},
    {"interleaved2of5", BARCODE_C25INTER, ContentRule::DigitsOnly, 10, Gs1Mode::Never, true},
    {"qrcode", BARCODE_QRCODE, ContentRule::None, 4, Gs1Mode::WhenMarked, false},
    {"gs1qrcode", BARCODE_QRCODE, ContentRule::None, 4, Gs1Mode::Always, false},
    {"datamatrix", BARCODE_DATAMATRIX, ContentRule::None, 1, Gs1Mode::WhenMarked, false},
    {"gs1datamatrix", BARCODE_DATAMATRIX, ContentRule::None, 1, Gs1Mode::Always, false},
    // PDF417 has no GS1 mode: "(01)..." is drawn as the characters it is, as the page draws it.
    {"pdf417", BARCODE_PDF417, ContentRule::None, 10, Gs1Mode::Never, false},
    {"azteccode", BARCODE_AZTEC, ContentRule::None, 2, Gs1Mode::WhenMarked, false},
};

// True for an empty text, so callers that need data must check the length themselves.
bool all_digits(std::string_view v) {
    for (char c : v) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool all_ascii(std::string_view v) {
    for (char c : v) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool digits_between(std::string_view v, std::size_t lo, std::size_t hi) {
    return v.size() >= lo && v.size() <= hi && all_digits(v);
}

}  // namespace

// Expects a normalised kind: "QR" finds nothing, "qrcode" does.
std::optional<BarcodeKindInfo> barcode_kind_info(std::string_view kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k;
    }
    return std::nullopt;
}

// The EAN and UPC-A ranges allow a value with or without its check digit, such as 12 or 13 digits
// for EAN-13. The Ascii and Code 39 rules accept an empty value, which barcode_value has already
// refused on the bitmap road.
bool meets_content_rule(ContentRule rule, std::string_view value) {
    switch (rule) {
        case ContentRule::None:
            return true;
        case ContentRule::Digits7or8:
            return digits_between(value, 7, 8);
        case ContentRule::Digits12or13:
            return digits_between(value, 12, 13);
        case ContentRule::Digits11or12:
            return digits_between(value, 11, 12);
        case ContentRule::Digits6to8:
            return digits_between(value, 6, 8);
        case ContentRule::Ascii:
            return all_ascii(value);
        case ContentRule::DigitsOnly:
            return !value.empty() && all_digits(value);
        // "ab-1" passes and "a_b" does not. "*" is left out because Code 39 keeps it as its start
        // and stop character.
        case ContentRule::Code39:
            // Code 39's own characters; the encoder sets small letters as capitals.
            return std::all_of(value.begin(), value.end(), [](char c) {
                const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
                return (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') ||
                       std::string_view(" $%+-./").find(upper) != std::string_view::npos;
            });
    }
    return false;
}

// Cleaning comes before the lookup, so "EAN_13" becomes "ean-13" and then "ean13". An unknown name
// has no row in kKinds either, and fails there instead of here.
std::string normalize_barcode_type(std::string_view name) {
    std::string n = ascii_lower(trim_unicode(name));
    for (char& c : n) {
        if (c == '_') c = '-';
    }
    for (const auto& a : kAliases) {
        if (a.name == n) return std::string(a.kind);
    }
    return n;
}

std::string element_kind(const json::Json& element) {
    // A number names its symbology by its digits ("barcodeType": 21 is EAN-13), as the label
    // generator and the page read it, so one template is one symbology on every road.
    const auto type = element.is_object() ? element.find("barcodeType") : element.end();
    if (type != element.end() && type->is_number()) return normalize_barcode_type(type->dump());
    const std::string* name = string_member(element, "barcodeType");
    return normalize_barcode_type(name ? *name : "code128");
}

// An empty result means the filled text went over the limit. "text" is consulted only when "value"
// is not found, and an element with neither gives an empty string.
std::optional<std::string> raw_barcode_value(const json::Json& element, const json::Json& data) {
    const std::string* v = string_member(element, "value");
    if (v == nullptr) v = string_member(element, "text");
    return fill_placeholders_within(v ? *v : std::string(), data, kMaxBarcodeValueBytes);
}

Result<std::string> barcode_value(const json::Json& element, const json::Json& data) {
    auto value = raw_barcode_value(element, data);
    if (!value) return common::fail("barcode value exceeds 4096 UTF-8 bytes");
    // A "{{" left after filling marks a placeholder that got no data, and printing it would encode
    // the template's own text. Data that itself contains "{{" is refused too.
    if (value->empty() || value->find("{{") != std::string::npos) {
        return common::fail("barcode " + element_id(element) + " has unresolved data");
    }
    return std::move(*value);
}

// False is not an error: the barcode is left to the bitmap road, which does its own checks and
// reports any problem. Only ean8, upca, upce, ean13 and code128 can give true; gs1-128, Code 39,
// interleaved 2 of 5 and the 2D kinds do not.
bool barcode_kind(const json::Json& element, const json::Json& data) {
    const auto value = barcode_value(element, data);
    if (!value) return false;
    // Any quarter turn goes to the bitmap; a missing rotation counts as 0.
    if (quarter_turns(number_or(element, "rotation", 0)) != 0) return false;
    const std::string kind = element_kind(element);
    if (generator::fails_gs1_rule(kind, *value)) return false;
    if (generator::barcode_needs_bitmap(kind, *value)) return false;
    // The printer would print its own check digit; the bitmap road refuses the value.
    if (generator::barcode_value_mismatch(kind, *value)) return false;
    // "^" and "~" start ZPL commands, so inside the field data they would be read as commands:
    // "A^XZ" would end the label early.
    if (value->find_first_of("\n\r^~") != std::string::npos) return false;
    // The content rules are not applied in this function, so the lengths are repeated here and
    // must stay in step with kKinds.
    if (kind == "ean8") return digits_between(*value, 7, 8);
    if (kind == "upca") return digits_between(*value, 11, 12);
    if (kind == "upce") return digits_between(*value, 6, 8);
    if (kind == "ean13") return digits_between(*value, 12, 13);
    // The limit of 128 bytes is for the native command alone; 129 ASCII characters still meet the
    // content rule on the bitmap road.
    if (kind == "code128") return value->size() <= 128 && all_ascii(*value);
    return false;
}

}  // namespace native_raster
