#pragma once
// The element drawers the rasteriser hands each label element to, in document order. Every
// drawer keeps the dots it sets inside the bitmap and returns an error text only where its
// element cannot be drawn as the designer meant (the text and rectangle drawers never fail).

#include "native/native_raster/bitmap.h"
#include "native/native_raster/raster.h"

#include <string>

namespace native_raster {

// Errors: "text <id> exceeds 1048576 bytes once its placeholders are filled", "text <id> box
// is too large to turn" (a turned box whose centre lies beyond 2147483647 dots).
Status draw_text(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                 const json::Json& data);

// Lettering is never set larger than the label's longer side (canvas units): a bigger em
// could show at most a piece of one glyph.
double largest_font_size(const RasterContext& ctx);

void draw_rect(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element);

// "image": the embedded picture fitted into the box keeping its aspect ratio.
Status draw_image_element(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element);
// One picture from `source` (bare base64 or a base64 data URI) into the element's box:
// fitted and centred, or stretched over the whole box when `fit` is false.
Status draw_image(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                  std::string_view source, bool fit);

// Counts a drawn table reports: items taken (after maxRows) and data rows drawn.
struct TableCounts {
    std::size_t taken = 0;
    std::size_t drawn = 0;
};
Result<TableCounts> draw_table(BitmapView& bitmap, const RasterContext& ctx,
                               const json::Json& element, const json::Json& data);

// An element's box in dots, placed turned: the box is built unturned (box_w x box_h, the
// element's sides swapped for an odd number of quarter turns) and turned clockwise into the
// element's w x h dots with its top-left at (x, y). Error: "native barcode/image rotation must
// be a multiple of 90 degrees: <rotation>".
struct TurnedBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int64_t box_w = 1;
    std::int64_t box_h = 1;
    int quarter_turns = 0;
};
Result<TurnedBox> turned_element_box(const json::Json& element, const RasterContext& ctx);

// The barcode element, see barcode.h.
Status rasterize_barcode(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                         const json::Json& data);

}  // namespace native_raster
