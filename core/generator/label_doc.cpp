/*
 * Turns a JSON label into typed structs and, in a separate pass, checks the document limits.
 * parse_label_doc hands the nested values to parse_label_canvas and parse_label_element; each of
 * the three runs detail::read_record with its own field table and a callback that stores one
 * value, chosen by the field's index. Parsing checks shape and types but not counts, ranges or
 * text lengths, so a parsed document is bounded only once validate_label_bounds has accepted it.
 */
#include "core/generator/label_doc.h"

#include "core/generator/detail/record_reader.h"

#include <array>
#include <cmath>

namespace generator {
namespace {

using detail::FieldSpec;

// A row's position is both its place in the array form of the record and its case number in
// parse_label_doc. Inserting or reordering rows therefore changes the accepted input and sends
// values to the wrong member unless the switch moves with it. The last row, `elements` at index 3,
// is taken by the default branch.
constexpr std::array<FieldSpec, 4> kDocFields{{
    {"canvas", true},
    {"widthMm", false},
    {"heightMm", false},
    {"elements", true},
}};

constexpr std::array<FieldSpec, 5> kCanvasFields{{
    {"width", true},
    {"height", true},
    {"widthCm", false},
    {"heightCm", false},
    {"dpi", false},
}};

// Indices run from 0 to 22, matching the switch in parse_label_element, where the default branch
// takes 22, `moduleWidth`. A row added at the end would fall into that same default, so
// `moduleWidth` needs a case of its own first.
constexpr std::array<FieldSpec, 23> kElementFields{{
    {"id", true},
    {"type", true},
    {"x", true},
    {"y", true},
    {"w", true},
    {"h", true},
    {"rotation", false},
    {"text", false},
    {"fontFamily", false},
    {"fontSize", false},
    {"fontWeight", false},
    {"fontStyle", false},
    {"textAlign", false},
    {"verticalAlign", false},
    {"textDecoration", false},
    {"fill", false},
    {"borderWidth", false},
    {"borderRadius", false},
    {"barcodeType", false},
    {"value", false},
    {"showText", false},
    {"imageData", false},
    {"moduleWidth", false},
}};

// The limit is inclusive and applies to both signs: with a limit of 100000, -100000 passes and
// 100000.5 does not. NaN and the infinities fail.
bool finite_within(double v, double limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
}

}  // namespace

// Presence decides, not length: a `value` that is present but empty wins over a filled `text`. The
// result is a reference into the element, valid while that member is unchanged; the empty fallback
// is static so that its reference outlives the call.
const std::string& LabelElement::barcode_content() const {
    static const std::string kEmpty;
    if (value) return *value;
    if (text) return *text;
    return kEmpty;
}

common::Result<LabelCanvas> parse_label_canvas(const json::Json& value) {
    LabelCanvas c;
    auto st = detail::read_record(
        value, "LabelCanvas", kCanvasFields, [&](size_t i, const json::Json& v) -> common::Status {
            const auto key = kCanvasFields[i].key;
            switch (i) {
                case 0:
                    return common::assign_from(c.width, detail::read_number(v, key));
                case 1:
                    return common::assign_from(c.height, detail::read_number(v, key));
                case 2:
                    return common::assign_from(c.widthCm, detail::read_optional_number(v, key));
                case 3:
                    return common::assign_from(c.heightCm, detail::read_optional_number(v, key));
                default:
                    return common::assign_from(c.dpi, detail::read_optional_number(v, key));
            }
        });
    // The partly filled canvas is dropped on an error, so callers never see half a record.
    if (!st) return std::unexpected(st.error());
    return c;
}

common::Result<LabelElement> parse_label_element(const json::Json& value) {
    LabelElement e;
    auto st = detail::read_record(
        value, "LabelElement", kElementFields,
        [&](size_t i, const json::Json& v) -> common::Status {
            const auto key = kElementFields[i].key;
            using namespace detail;
            switch (i) {
                case 0:
                    return common::assign_from(e.id, read_text(v, key));
                case 1:
                    return common::assign_from(e.type, read_text(v, key));
                case 2:
                    return common::assign_from(e.x, read_number(v, key));
                case 3:
                    return common::assign_from(e.y, read_number(v, key));
                case 4:
                    return common::assign_from(e.w, read_number(v, key));
                case 5:
                    return common::assign_from(e.h, read_number(v, key));
                case 6:
                    return common::assign_from(e.rotation, read_optional_number(v, key));
                case 7:
                    return common::assign_from(e.text, read_optional_text(v, key));
                case 8:
                    return common::assign_from(e.fontFamily, read_optional_text(v, key));
                case 9:
                    return common::assign_from(e.fontSize, read_optional_number(v, key));
                case 10:
                    // Kept as raw JSON without a type check, so a number such as 700 and a string
                    // such as "bold" both pass here; making sense of it is left to whoever uses
                    // the field.
                    e.fontWeight = v;
                    return common::ok();
                case 11:
                    return common::assign_from(e.fontStyle, read_optional_text(v, key));
                case 12:
                    return common::assign_from(e.textAlign, read_optional_text(v, key));
                case 13:
                    return common::assign_from(e.verticalAlign, read_optional_text(v, key));
                case 14:
                    return common::assign_from(e.textDecoration, read_optional_text(v, key));
                case 15:
                    return common::assign_from(e.fill, read_optional_text(v, key));
                case 16:
                    return common::assign_from(e.borderWidth, read_optional_number(v, key));
                case 17:
                    return common::assign_from(e.borderRadius, read_optional_number(v, key));
                case 18:
                    e.barcodeType = v;
                    return common::ok();
                case 19:
                    return common::assign_from(e.value, read_optional_text(v, key));
                case 20:
                    // Unlike the optional fields this is a plain bool, so an absent key leaves the
                    // default false and cannot be told apart from an explicit false.
                    return common::assign_from(e.showText, read_bool(v, key));
                case 21:
                    return common::assign_from(e.imageData, read_optional_text(v, key));
                default:
                    return common::assign_from(e.moduleWidth, read_optional_number(v, key));
            }
        });
    if (!st) return std::unexpected(st.error());
    return e;
}

common::Result<LabelDoc> parse_label_doc(const json::Json& value) {
    LabelDoc doc;
    auto st = detail::read_record(
        value, "LabelDoc", kDocFields, [&](size_t i, const json::Json& v) -> common::Status {
            const auto key = kDocFields[i].key;
            switch (i) {
                case 0: {
                    auto canvas = parse_label_canvas(v);
                    // The outer key is added here because the inner reader knows only its own
                    // keys, not where the canvas sits in the document.
                    if (!canvas) return common::fail("canvas", canvas.error());
                    doc.canvas = *canvas;
                    return common::ok();
                }
                case 1:
                    return common::assign_from(doc.widthMm, detail::read_optional_number(v, key));
                case 2:
                    return common::assign_from(doc.heightMm, detail::read_optional_number(v, key));
                default: {
                    // Checked before the loop, which relies on access by position; null is refused
                    // here as well, since it is not an array.
                    if (!v.is_array()) {
                        return common::fail(
                            "invalid type for `elements`: expected an array, "
                            "found " +
                            std::string(detail::json_type_name(v)));
                    }
                    // Starting from an empty list makes a repeated read of this field replace the
                    // elements instead of appending to them.
                    doc.elements.clear();
                    doc.elements.reserve(v.size());
                    for (size_t n = 0; n < v.size(); ++n) {
                        auto element = parse_label_element(v[n]);
                        if (!element) {
                            // The index counts from zero, so a fault in the third element is
                            // reported under elements[2]. The first bad element ends the loop and
                            // the later ones are not read.
                            return common::fail("elements[" + std::to_string(n) + "]",
                                                element.error());
                        }
                        doc.elements.push_back(std::move(*element));
                    }
                    return common::ok();
                }
            }
        });
    if (!st) return std::unexpected(st.error());
    return doc;
}

common::Status validate_label_bounds(const LabelDoc& doc) {
    if (doc.elements.size() > kMaxElements) {
        return common::fail(std::string(kTooManyElements));
    }
    // Zero is refused although the message names 0 as the lower end, while exactly
    // kMaxCanvasExtent passes.
    const auto canvas_ok = [](double v) {
        return std::isfinite(v) && v > 0 && v <= kMaxCanvasExtent;
    };
    if (!canvas_ok(doc.canvas.width) || !canvas_ok(doc.canvas.height)) {
        return common::fail("canvas width/height must be finite and within 0..100000");
    }
    for (const auto& e : doc.elements) {
        // This test comes first because the messages below repeat the id, which is by then known
        // to be at most kMaxElementIdBytes long.
        if (e.id.size() > kMaxElementIdBytes || e.type.size() > kMaxElementTypeBytes) {
            return common::fail("label element id/type exceeds bounds");
        }
        // Each number is tested alone, never as a sum: x = 90000 with w = 90000 passes although
        // the right edge lies at 180000. Negative positions and sizes pass too. Whether an element
        // lands on the label is a separate check in the generation path.
        for (double v : {e.x, e.y, e.w, e.h}) {
            if (!finite_within(v, kMaxCanvasExtent)) {
                return common::fail("element " + e.id + " geometry is out of bounds");
            }
        }
        // `text` and `value` each have the full allowance, and exactly kMaxElementTextBytes still
        // passes. The lengths are those of the unfilled texts, before placeholders are replaced.
        if ((e.text && e.text->size() > kMaxElementTextBytes) ||
            (e.value && e.value->size() > kMaxElementTextBytes)) {
            return common::fail("element " + e.id + " text exceeds 1 MiB");
        }
    }
    return common::ok();
}

}  // namespace generator
