#pragma once
// What the bitmap path knows of each barcode kind: the zint symbology, the
// content rule, the quiet zone, when GS1 mode applies and whether a human-readable line fits.

#include "core/json/strict.h"

#include <optional>
#include <string>
#include <string_view>

namespace native_raster {

enum class ContentRule {
    None,
    Digits7or8,
    Digits12or13,
    Digits11or12,
    Digits6to8,
    Ascii,
    DigitsOnly,
    Code39
};
enum class Gs1Mode { Never, WhenMarked, Always };

struct BarcodeKindInfo {
    std::string_view kind;
    int zint_symbology;
    ContentRule rule;
    int quiet_zone;
    Gs1Mode gs1;
    bool linear;
};

// nullopt for a kind without an encoder.
std::optional<BarcodeKindInfo> barcode_kind_info(std::string_view kind);

bool meets_content_rule(ContentRule rule, std::string_view value);

// The element's normalised `barcodeType` ("code128" when absent).
std::string element_kind(const json::Json& element);

// Longest barcode value a label may carry.
inline constexpr std::size_t kMaxBarcodeValueBytes = 4096;

// `value`, else `text`, with placeholders filled; nullopt once it passes
// kMaxBarcodeValueBytes, no other checks.
std::optional<std::string> raw_barcode_value(const json::Json& element, const json::Json& data);

}  // namespace native_raster
