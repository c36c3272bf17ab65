#pragma once
// The typed label document that the printer-language generators read: a canvas and its
// elements as the server's label templates carry them (the `structure` of a label template).
// Other readers of the same JSON (the renderers) read further keys; this reader passes over
// every key it does not know. A record is read from a JSON object key by key or from an array
// holding the values in the declared key order.
//
// Units: canvas coordinates and sizes are canvas units (96 per inch unless the canvas says
// otherwise); physical sizes are millimetres or centimetres; angles are degrees; every length
// bound counts UTF-8 bytes.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

inline constexpr size_t kMaxElements = 1024;
inline constexpr double kMaxCanvasExtent = 100000.0;
inline constexpr size_t kMaxElementIdBytes = 256;
inline constexpr size_t kMaxElementTypeBytes = 32;
inline constexpr size_t kMaxElementTextBytes = 1048576;
inline constexpr std::string_view kTooManyElements = "label has more than 1024 elements";

struct LabelCanvas {
    double width = 0;
    double height = 0;
    std::optional<double> widthCm;
    std::optional<double> heightCm;
    std::optional<double> dpi;  // canvas units per inch; 96 when absent
};

struct LabelElement {
    std::string id;
    std::string type;  // "text", "rect", "barcode", "table", "image", ...
    double x = 0;
    double y = 0;
    double w = 0;  // for a ZPL text, 0 means one unbounded line
    double h = 0;  // for barcodes the bar height
    std::optional<double> rotation;
    std::optional<std::string> text;
    std::optional<std::string> fontFamily;
    std::optional<double> fontSize;
    json::Json fontWeight;  // any JSON value; null when absent
    std::optional<std::string> fontStyle;
    std::optional<std::string> textAlign;
    std::optional<std::string> verticalAlign;
    std::optional<std::string> textDecoration;
    std::optional<std::string> fill;
    std::optional<double> borderWidth;
    std::optional<double> borderRadius;
    json::Json barcodeType;  // any JSON value; null when absent
    std::optional<std::string> value;
    bool showText = false;
    std::optional<std::string> imageData;
    std::optional<double> moduleWidth;  // printer dots

    // `value` when present, else `text`, else empty; placeholders not yet filled.
    const std::string& barcode_content() const;
};

struct LabelDoc {
    LabelCanvas canvas;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::vector<LabelElement> elements;
};

// Reading errors name the key, the position ("elements[3]: ...") or the expected record.
common::Result<LabelDoc> parse_label_doc(const json::Json& value);
common::Result<LabelCanvas> parse_label_canvas(const json::Json& value);
common::Result<LabelElement> parse_label_element(const json::Json& value);

// The first violation of the document limits, in this order: element count, canvas size, then
// per element its id/type lengths, geometry and text sizes.
common::Status validate_label_bounds(const LabelDoc& doc);

}  // namespace generator
