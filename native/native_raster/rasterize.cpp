/*
 * Turns one label document into a one-bit bitmap, plus ZPL commands for barcodes the printer draws
 * itself. The request is validated first, then the label's size in dots is settled, and only a
 * size within bounds gets a bitmap. Elements are then drawn in document order into that one
 * bitmap, sharing a work budget and a picture cache that live for the call. The first failure ends
 * the run with its error, and no partly drawn label is returned.
 */
#include "native/native_raster/barcode.h"
#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/elements.h"
#include "native/native_raster/memory.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/picture_cache.h"
#include "native/native_raster/unicode.h"

#include "core/generator/placement.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace native_raster {

namespace {

// Order is priority: an object whose value is missing, not numeric or not finite is passed over
// for the next one.
std::optional<double> first_finite(std::initializer_list<const json::Json*> objects,
                                   std::string_view key) {
    for (const json::Json* object : objects) {
        if (auto v = finite_member(*object, key)) return v;
    }
    return std::nullopt;
}

// Label size along one axis: the document's millimetres, else the printer's, else the canvas
// centimetres, else the canvas size in its own resolution. A document value that is present
// but not positive skips the printer's value.
double label_mm(const json::Json& doc, const json::Json& config, const json::Json& canvas,
                std::string_view mm_key, std::string_view cm_key, double canvas_size,
                double canvas_dpi) {
    std::optional<double> mm = finite_member(doc, mm_key);
    if (!mm) mm = finite_member(config, mm_key);
    if (mm && *mm > 0) return *mm;
    if (auto cm = finite_member(canvas, cm_key); cm && *cm > 0) return *cm * 10.0;
    // Pixels over pixels per inch give inches, times 25.4 millimetres: a canvas 384 wide at 96 dpi
    // is 101.6 mm.
    return canvas_size * 25.4 / canvas_dpi;
}

// Nearest whole dot, at least 1: 101.6 mm at 203 dpi is 812 dots, and 100 mm is 799 (from 799.2).
// A huge size saturates in round_to_u64 instead of wrapping, which leaves it for the bitmap bounds
// in draw_document to refuse.
std::uint64_t to_dot_count(double dpi, double mm) {
    const double v = std::round(dpi * mm / 25.4);
    return std::max<std::uint64_t>(round_to_u64(v), 1);
}

// Coordinates as the drawers read them (absent, not a number or not finite: 0).
Status check_on_label(const json::Json& element, const RasterContext& ctx) {
    return generator::check_element_placement(
        element_id(element), number_or(element, "x", 0), number_or(element, "y", 0),
        number_or(element, "w", 0), number_or(element, "h", 0), ctx.scale_x, ctx.scale_y,
        static_cast<double>(ctx.width_dots), static_cast<double>(ctx.height_dots));
}

std::uint64_t elapsed_micros(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

// Takes the start time from its caller so that render_micros covers validation as well as drawing.
// All working state is local, so it is released by the time the caller sees the result.
Result<RasterLabel> draw_document(const RasterRequest& request,
                                  std::chrono::steady_clock::time_point start) {
    const json::Json& config = request.config;
    const json::Json& doc = request.document;
    const json::Json& data = request.data;
    if (!config.is_object()) return common::fail("printer config must be an object");
    if (!doc.is_object()) return common::fail("label document must be an object");
    if (!data.is_object()) return common::fail("label data must be an object");
    const auto canvas_it = doc.find("canvas");
    if (canvas_it == doc.end() || !canvas_it->is_object()) {
        return common::fail("label document has no canvas object");
    }
    const json::Json& canvas = *canvas_it;

    // The printer's own dpi wins over the document's, and the document's over the canvas's.
    const double dpi = first_finite({&config, &doc, &canvas}, "dpi").value_or(203.0);
    // Rounding only decides whether the resolution is supported. A dpi of 203.2 passes, and the
    // unrounded value still sets the dot counts and ctx.dpi.
    const double rounded_dpi = std::round(dpi);
    if (rounded_dpi != 203 && rounded_dpi != 300 && rounded_dpi != 600) {
        return common::fail("unsupported printer DPI: " + shortest_decimal(dpi));
    }

    double canvas_dpi = number_or(canvas, "dpi", 0.0);
    // This resolution is a divisor in label_mm, so zero or a negative value is replaced as well as
    // a missing one.
    if (!(canvas_dpi > 0)) canvas_dpi = 96.0;
    const double canvas_w = number_or(canvas, "width", 0.0);
    const double canvas_h = number_or(canvas, "height", 0.0);
    const double width_mm =
        label_mm(doc, config, canvas, "widthMm", "widthCm", canvas_w, canvas_dpi);
    const double height_mm =
        label_mm(doc, config, canvas, "heightMm", "heightCm", canvas_h, canvas_dpi);
    // The canvas size must be positive even when the millimetres come from elsewhere, because the
    // scales below divide by it.
    if (!(canvas_w > 0) || !(canvas_h > 0) || !(width_mm > 0) || !(height_mm > 0)) {
        return common::fail("label dimensions and canvas dimensions must be positive");
    }

    const std::uint64_t width = to_dot_count(dpi, width_mm);
    const std::uint64_t height = to_dot_count(dpi, height_mm);
    // Tested by division before multiplying: a wrapped product could look small and slip under the
    // dot limit that follows.
    if (height != 0 && width > std::numeric_limits<std::uint64_t>::max() / height) {
        return common::fail("label bitmap dimensions overflow");
    }
    if (width * height > kMaxBitmapDots) {
        return common::fail("bitmap fallback exceeds " + std::to_string(kMaxBitmapDots) +
                            " pixels");
    }

    const std::string* protocol_text = string_member(config, "protocol");
    // The defaults matter together: a configuration without a protocol counts as ZPL, so its
    // barcodes may go out as commands instead of dots.
    const std::string protocol = protocol_text ? ascii_lower(*protocol_text) : "zpl";
    const std::string* connection_text = string_member(config, "connection");
    const std::string connection = connection_text ? ascii_lower(*connection_text) : "";
    // A ZPL printer prints the barcodes itself, also behind the system spooler (it gets the
    // same ZPL there); an image printer on the spooler gets the bitmap alone, barcodes drawn.
    const bool native_barcodes =
        protocol == "zpl" || (protocol == "image" && connection != "windows_driver");

    const auto elements_it = doc.find("elements");
    if (elements_it == doc.end() || !elements_it->is_array()) {
        return common::fail("label document has no elements array");
    }
    if (elements_it->size() > kMaxElements) {
        return common::fail("label elements exceed " + std::to_string(kMaxElements) + " items");
    }

    RasterLabel label;
    label.width_dots = width;
    label.height_dots = height;
    // Rows are padded to whole bytes: 812 dots take 102 bytes, with 4 bits unused at the end.
    label.bytes_per_row = (width + 7) / 8;
    label.width_mm = width_mm;
    label.height_mm = height_mm;
    // All bits start at 0, which is white, so an element sets dots on a blank label. The size was
    // bounded above, before this allocation.
    label.bitmap.assign(label.bytes_per_row * height, 0);

    RasterContext ctx;
    ctx.width_dots = width;
    ctx.height_dots = height;
    ctx.dpi = dpi;
    ctx.width_mm = width_mm;
    ctx.height_mm = height_mm;
    // Derived from the whole dot counts rather than from the dpi, so the canvas edge lands on the
    // bitmap edge. The axes are separate and may differ slightly through rounding.
    ctx.scale_x = static_cast<float>(width) / static_cast<float>(canvas_w);
    ctx.scale_y = static_cast<float>(height) / static_cast<float>(canvas_h);

    // One budget for the whole label, not one per element, so many cheap elements add up. The view
    // carries pointers to it and to the picture cache, so both must outlive the view.
    font::WorkBudget budget(kLabelWorkBudget);
    PictureCache pictures;
    BitmapView view{label.bitmap, label.bytes_per_row, width, height, &budget, &pictures};
    for (const json::Json& element : *elements_it) {
        if (!element.is_object()) return common::fail("label element must be an object");
        // Placement is checked before any work is charged or drawn for the element.
        if (auto placed = check_on_label(element, ctx); !placed)
            return std::unexpected(placed.error());
        const std::string* type_text = string_member(element, "type");
        const std::string type = type_text ? *type_text : std::string();
        // Every element pays this base price, even one that draws nothing.
        std::uint64_t work = kElementWork;
        if (type == "barcode") {
            // Its value is filled before the bars are drawn, on either road below.
            const std::string* value = string_member(element, "value");
            if (value == nullptr) value = string_member(element, "text");
            if (value != nullptr) work += placeholder_work(*value, data);
        }
        // Paid before drawing, so an element the budget cannot cover is refused without being
        // started. An unknown type also pays here and is refused only at the end of the chain
        // below.
        if (!budget.spend(work)) {
            return common::fail(type + " " + element_id(element) +
                                " takes more drawing than one label may cost");
        }
        if (type == "barcode") {
            // A printer that draws its own barcodes still gets dots when barcode_kind yields
            // nothing for the element. The commands are kept apart from the bitmap, in element
            // order.
            if (native_barcodes && barcode_kind(element, data)) {
                auto command = zpl_barcode_command(element, data, ctx.scale_x, ctx.scale_y);
                if (!command) return std::unexpected(command.error());
                label.overlay_commands.push_back(std::move(*command));
            } else if (auto drawn = rasterize_barcode(view, ctx, element, data); !drawn) {
                return std::unexpected(drawn.error());
            }
        } else if (type == "table") {
            if (auto drawn = draw_table(view, ctx, element, data); !drawn) {
                return std::unexpected(drawn.error());
            }
        } else if (type == "image") {
            if (auto drawn = draw_image_element(view, ctx, element); !drawn) {
                return std::unexpected(drawn.error());
            }
        } else if (type == "text") {
            if (auto drawn = draw_text(view, ctx, element, data); !drawn) {
                return std::unexpected(drawn.error());
            }
        } else if (type == "rect") {
            // Returns no status, unlike the other drawers, so running out of budget here shows
            // only in the check after the chain.
            draw_rect(view, ctx, element);
        } else {
            return common::fail("unsupported native raster element: " + type);
        }
        // Drawing spends from the budget through the view, so it is looked at again after each
        // element, the last one included. Without this a label whose drawing ran out of budget
        // could be returned as finished.
        if (budget.exhausted()) {
            return common::fail(type + " " + element_id(element) +
                                " takes more drawing than one label may cost");
        }
    }
    label.render_micros = elapsed_micros(start);
    return label;
}

}  // namespace

// The drawing sits in its own function so that its bitmap, cache and budget are gone before memory
// is given back here.
Result<RasterLabel> rasterize_document(const RasterRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    auto label = draw_document(request, start);
    // Everything the drawing made is released by now. A refused label may have taken much
    // before it was refused; what a drawn label took is the caller's to weigh (it may still
    // hold copies of the document), see GiveBackWhatALabelTook.
    if (!label) give_back_free_memory();
    return label;
}

}  // namespace native_raster
