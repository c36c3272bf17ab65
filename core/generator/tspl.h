#pragma once
// The TSPL writer: media and print settings, a clear of the image buffer, one command per
// element (TEXT, BOX, BAR, BARCODE, QRCODE, DMATRIX) and the print command, each ending with
// CR LF. It runs after the capability analysis found the label native-eligible, yet still
// refuses texts, barcodes and element types it cannot write.

#include "core/common/result.h"
#include "core/generator/config.h"

#include <string>
#include <string_view>

namespace generator {

// Errors: "TSPL text requires bitmap: <id>", "TSPL barcode requires bitmap: <id>", "native
// TSPL barcode is unsupported: <symbology>", "native TSPL element is unsupported: <type>",
// "generated TSPL exceeds 16777216 bytes".
common::Result<std::string> map_tspl_elements(const PreparedGeneration& prepared,
                                              const ResolvedLabelSize& size);

// Text for a quoted command argument: each run of CR/LF becomes one blank, each double quote a
// single quote.
std::string tspl_text(std::string_view text);

// Millimetres rounded to two decimals without trailing zeros: 58, 2.5, 105.83, 0.
std::string tspl_mm_text(double mm);

}  // namespace generator
