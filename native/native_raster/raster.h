#pragma once
// The native label rasteriser: one label document with its data becomes a one-bit bitmap at
// the printer's resolution (text, rectangles, barcodes, images and tables), and the portable
// encoders turn that bitmap into a ZPL, TSPL, EPL, CPCL, DPL or SBPL print job.
//
// Used by the label render step for printers whose language cannot express a label natively
// and as the fallback when the printer-language generator asks for a bitmap. It keeps no state
// between calls and takes no lock: any worker thread may rasterise a label at any time, each
// call owning its bitmap; the label fonts are built once and shared read-only. It touches no
// file and no network: pictures must travel inside the document.
//
// Bitmap layout: rows from the top down, each `bytes_per_row` = ceil(width / 8) bytes, dot x
// is bit 0x80 >> (x mod 8) of byte x / 8, a set bit is a black (printed) dot, the bits past
// the last dot of a row stay 0. Never a QImage.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_raster {

using common::Result;
using common::Status;

inline constexpr std::uint64_t kMaxBitmapDots = 9000000;
inline constexpr std::size_t kMaxElements = 1024;
inline constexpr std::size_t kMaxOutputBytes = 16777216;
// Drawing work one label may take, in the units of font/work_budget.h (a dot of glyph
// coverage is one). Every element kind pays from it for what it draws (see drawing_cost.h):
// lettering, filled bytes, picture sources and pixels, barcode values and boxes, table rows.
// Several label-sized layers of any of them fit in it, and the worst label it allows still
// ends well within a second.
inline constexpr std::uint64_t kLabelWorkBudget = std::uint64_t{128} << 20;

// The geometry every element drawer receives. Element coordinates are canvas units; a drawer
// turns them into dots with scale_x and scale_y (dots per canvas unit).
struct RasterContext {
    std::uint64_t width_dots = 0;
    std::uint64_t height_dots = 0;
    double dpi = 203;
    double width_mm = 0;
    double height_mm = 0;
    float scale_x = 1;
    float scale_y = 1;
};

struct RasterLabel {
    std::vector<std::uint8_t> bitmap;
    // ZPL barcode commands printed over the graphic, in element order; empty unless the
    // printer draws its own barcodes.
    std::vector<std::string> overlay_commands;
    std::uint64_t width_dots = 0;
    std::uint64_t height_dots = 0;
    std::uint64_t bytes_per_row = 0;
    double width_mm = 0;
    double height_mm = 0;
    std::uint64_t render_micros = 0;
};

// The three JSON values one label is drawn from: the printer configuration (dpi, widthMm,
// heightMm, protocol, connection), the label document (canvas, elements, sizes) and the label
// data that fills the placeholders.
struct RasterRequest {
    const json::Json& config;
    const json::Json& document;
    const json::Json& data;
};

// Errors, in the order they are checked: "<printer config|label document|label data> must be
// an object", "label document has no canvas object", "unsupported printer DPI: <value>",
// "label dimensions and canvas dimensions must be positive", "label bitmap dimensions
// overflow", "bitmap fallback exceeds 9000000 pixels", "label document has no elements
// array", "label elements exceed 1024 items", "label element must be an object",
// "unsupported native raster element: <type>", "<type> <id> takes more drawing than one label
// may cost" (see kLabelWorkBudget), or the failing drawer's own text.
Result<RasterLabel> rasterize_document(const RasterRequest& request);

// Replaces every "{{ name }}" by the label data's value (exact key first, then the key
// lower-cased in the Unicode sense); an unknown name stays as written, braces included.
// Inserted values are not scanned again.
std::string fill_placeholders(std::string_view text, const json::Json& data);
// The same, or nullopt as soon as the filled text would pass `max_bytes`: a few placeholders
// naming a long value must not build a text of any size.
std::optional<std::string> fill_placeholders_within(std::string_view text, const json::Json& data,
                                                    std::size_t max_bytes);

// Bytes one element's text may hold once its placeholders are filled, as much as a label
// template may carry in one text.
inline constexpr std::size_t kMaxFilledTextBytes = 1048576;

// The text that stands for a label value: a string as its characters, null as "", booleans as
// words, numbers as JSON prints them (2.0 stays 2.0), arrays and objects as compact JSON.
std::string value_text(const json::Json& value);

// One complete print job for `protocol` ("zpl", "image", "tspl", "epl", "cpcl", "dpl",
// "sbpl"; trimmed and lower-cased first), 1 to 16777216 bytes. The configuration supplies
// dpi, darkness, printSpeed and gapMm. Errors: "printer config must be an object",
// "unsupported portable raster protocol: <protocol>", the DPL and SBPL bound texts and
// "portable raster output must contain 1..16777216 bytes".
Result<std::vector<std::uint8_t>> encode_portable_raster(std::string_view protocol,
                                                         const RasterLabel& raster,
                                                         const json::Json& config);
Result<std::vector<std::uint8_t>> encode_dpl_raster(const RasterLabel& raster,
                                                    const json::Json& config);
Result<std::vector<std::uint8_t>> encode_sbpl_raster(const RasterLabel& raster);

}  // namespace native_raster
