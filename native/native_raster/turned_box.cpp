/*
 * Reads an element's box in dots and its rotation, and fails when the rotation is no whole number
 * of quarter turns.
 */
#include "native/native_raster/elements.h"
#include "native/native_raster/numbers.h"

namespace native_raster {

Result<TurnedBox> turned_element_box(const json::Json& element, const RasterContext& ctx) {
    const double rotation = number_or(element, "rotation", 0);
    const auto turns = quarter_turns(rotation);
    if (!turns) {
        return common::fail("native barcode/image rotation must be a multiple of 90 degrees: " +
                            shortest_decimal(rotation));
    }
    const std::int64_t w = to_size_dots(number_or(element, "w", 0), ctx.scale_x);
    const std::int64_t h = to_size_dots(number_or(element, "h", 0), ctx.scale_y);
    // An odd number of quarter turns swaps the sides: w 100 and h 40 come out as 40 and 100, while
    // x and y stay as given.
    const bool odd = (*turns & 1) != 0;
    return TurnedBox{to_dots(number_or(element, "x", 0), ctx.scale_x),
                     to_dots(number_or(element, "y", 0), ctx.scale_y), odd ? h : w, odd ? w : h,
                     *turns};
}

}  // namespace native_raster
