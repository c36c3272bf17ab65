#pragma once
// The barcode element. On a ZPL printer (not through the Windows driver) a simple linear
// barcode becomes a ZPL barcode command printed over the graphic, so the printer draws the
// bars at its own quality; every other barcode is encoded by zint, centred in its box with its
// quiet zone, given an optional human-readable line, turned and drawn into the bitmap. Where a
// barcode cannot be encoded, a preview picture embedded in the element is drawn instead.

#include "native/native_raster/raster.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_raster {

// The element's data (`value`, else `text`) with placeholders filled. Errors: "barcode <id>
// has unresolved data", "barcode value exceeds 4096 UTF-8 bytes".
Result<std::string> barcode_value(const json::Json& element, const json::Json& data);

// The kind a symbology name stands for ("Code_128" -> "code128", "QR" -> "qrcode", ...); an
// unknown name comes back normalised (trimmed, lower-cased, "_" as "-").
std::string normalize_barcode_type(std::string_view name);

// Whether the element may go to a ZPL printer as a native barcode command. Never fails.
bool barcode_kind(const json::Json& element, const json::Json& data);

// The "^FO..^BY..<symbology>^FD<value>^FS\n" field for an element barcode_kind let through.
Result<std::string> zpl_barcode_command(const json::Json& element, const json::Json& data,
                                        float scale_x, float scale_y);

// True when the value holds "(" + 2 to 4 ASCII digits + ")".
bool has_ai_marker(std::string_view value);

// The refusal of GS1 data that does not begin with an "(AI)" marker.
inline constexpr std::string_view kGs1NeedsMarkers =
    "GS1 data must start with an application identifier in parentheses, such as (01)";

// The GS1 element string of a value written with AIs in parentheses: AI digits and data, a
// group separator (0x1D) after every variable-length group but the last. Errors: "GS1 AI is
// missing ')'", "invalid GS1 application identifier: <ai>", "GS1 application identifier <ai>
// has no value".
Result<std::string> gs1_element_string(std::string_view value);

struct Gs1Group {
    std::string ai;
    std::string data;
};
// The AI groups of a value that starts with "(", with the errors above.
Result<std::vector<Gs1Group>> parse_gs1_groups(std::string_view value);
std::string gs1_element_string(const std::vector<Gs1Group>& groups);

}  // namespace native_raster
