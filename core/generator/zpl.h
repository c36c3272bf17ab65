#pragma once
// The ZPL writer: a label header (width, length, darkness, speed, UTF-8 switch), one field per
// element (texts in the scalable font 0, barcodes as printer barcode commands, rectangles as
// graphic boxes) and the label end. It runs after the capability analysis found the label
// native-eligible, yet still refuses element types and symbologies it cannot write.

#include "core/common/result.h"
#include "core/generator/config.h"

#include <string>
#include <string_view>

namespace generator {

// Errors: "native ZPL element is unsupported: <type>", "native ZPL barcode is unsupported:
// <symbology>", "generated ZPL exceeds 16777216 bytes".
common::Result<std::string> map_zpl_elements(const PreparedGeneration& prepared,
                                             const ResolvedLabelSize& size);

// Appends "[^FH_]^FD<data>^FS\n" for one field: ^ _ ~ and control characters are written as
// _XX hexadecimal escapes. Fails, writing nothing, when the field would carry the stream past
// the output limit.
common::Status write_zpl_field_data(std::string& stream, std::string_view text);

// The corner rounding of ^GB (0..8, eighths of half the shorter side) for a radius in dots.
int zpl_corner_rounding(double radius_dots, std::int64_t width_dots, std::int64_t height_dots);

}  // namespace generator
