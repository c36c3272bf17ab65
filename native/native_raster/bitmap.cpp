/*
 * Fills rectangles in a one-bit bitmap and copies small bitmaps onto a label in quarter turns. A
 * caller can ask visible_box_window which part of a turned box reaches the label, draw just that
 * part, and hand it to blit_window with the same box size and turn. Both use the same mapping
 * between box and label, one inverted and the other forward, so a change to one must be mirrored
 * in the other.
 */
#include "native/native_raster/bitmap.h"
#include "native/native_raster/drawing_cost.h"

#include <algorithm>
#include <cstring>

namespace native_raster {

void fill_dots(BitmapView& bitmap, std::int64_t left, std::int64_t top, std::int64_t width,
               std::int64_t height) {
    const auto w = static_cast<std::int64_t>(bitmap.width);
    const auto h = static_cast<std::int64_t>(bitmap.height);
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    // Far edges saturate: a box placed at the end of the number range must not wrap round.
    const auto far_edge = [](std::int64_t from, std::int64_t size) {
        // A size of zero or less puts the far edge on the near one, so the emptiness test below
        // returns before any byte index is computed.
        std::int64_t edge = 0;
        if (size <= 0) return from;
        return __builtin_add_overflow(from, size, &edge) ? INT64_MAX : edge;
    };
    const std::int64_t x1 = std::min(w, far_edge(left, width));
    const std::int64_t y1 = std::min(h, far_edge(top, height));
    if (x0 >= x1 || y0 >= y1) return;
    // Whole bytes at a time: the first and last byte of each row keep the dots outside.
    const auto first = static_cast<std::uint64_t>(x0 / 8);
    const auto last = static_cast<std::uint64_t>((x1 - 1) / 8);
    const auto rows = static_cast<std::uint64_t>(y1 - y0);
    if (!font::spend(bitmap.budget, rows * (last - first + 1) * kFillWorkPerByte)) return;
    // For left = 3 and width = 10 the dots are 3..12: head is 0x1F (dots 3..7 of the first byte)
    // and tail is 0xF8 (dots 8..12, in the second).
    const auto head = static_cast<std::uint8_t>(0xFFu >> (x0 % 8));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - (x1 - 1) % 8));
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* row =
            bitmap.bytes.data() + static_cast<std::uint64_t>(y) * bitmap.bytes_per_row;
        // When both edges share a byte, only the overlap of the masks may be set. This case must
        // also leave before the memset, whose unsigned length last - first - 1 would wrap round.
        if (first == last) {
            row[first] |= static_cast<std::uint8_t>(head & tail);
            continue;
        }
        row[first] |= head;
        std::memset(row + first + 1, 0xFF, last - first - 1);
        row[last] |= tail;
    }
}

// The view points into this object's own vector, so bytes has to be declared, and therefore built,
// before view. Budget and pictures stay null.
OwnedBitmap::OwnedBitmap(std::uint64_t width, std::uint64_t height)
    : bytes((width + 7) / 8 * height, 0), view{bytes, (width + 7) / 8, width, height} {}

// Each case solves blit_window's mapping for the box dots whose label position is in range. For
// one turn, the label column is x + box_h - 1 - j, so a 100 × 40 box at x = -10 shows rows 0..29,
// and row 30 would land on column -1. Coordinates are widened before negation because the lowest
// 32-bit value has no 32-bit opposite.
DotRect visible_box_window(const BitmapView& label, std::int32_t x, std::int32_t y,
                           std::int64_t box_w, std::int64_t box_h, int quarter_turns) {
    const auto lw = static_cast<std::int64_t>(label.width);
    const auto lh = static_cast<std::int64_t>(label.height);
    DotRect r;
    switch (quarter_turns & 3) {
        case 1:
            r = {-std::int64_t{y}, x + box_h - lw, lh - y, x + box_h};
            break;
        case 2:
            r = {x + box_w - lw, y + box_h - lh, x + box_w, y + box_h};
            break;
        case 3:
            r = {y + box_w - lh, -std::int64_t{x}, y + box_w, lw - x};
            break;
        default:
            r = {-std::int64_t{x}, -std::int64_t{y}, lw - x, lh - y};
            break;
    }
    r.left = std::max<std::int64_t>(r.left, 0);
    r.top = std::max<std::int64_t>(r.top, 0);
    r.right = std::min(r.right, box_w);
    r.bottom = std::min(r.bottom, box_h);
    // A box wholly off the label yields crossed edges; collapsing them keeps the width and height
    // from going negative.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void blit_window(BitmapView& label, std::int32_t x, std::int32_t y, const BitmapView& window,
                 std::int64_t origin_x, std::int64_t origin_y, std::int64_t box_w,
                 std::int64_t box_h, int quarter_turns) {
    const auto ww = static_cast<std::int64_t>(window.width);
    const auto wh = static_cast<std::int64_t>(window.height);
    for (std::int64_t b = 0; b < wh; ++b) {
        const std::uint8_t* row =
            window.bytes.data() + static_cast<std::uint64_t>(b) * window.bytes_per_row;
        for (std::int64_t a = 0; a < ww; ++a) {
            if ((row[a / 8] & (0x80u >> (a % 8))) == 0) continue;
            const std::int64_t i = origin_x + a;
            const std::int64_t j = origin_y + b;
            std::int64_t col = i;
            std::int64_t line = j;
            switch (quarter_turns & 3) {
                case 1:
                    col = box_h - 1 - j;
                    line = i;
                    break;
                case 2:
                    col = box_w - 1 - i;
                    line = box_h - 1 - j;
                    break;
                case 3:
                    col = j;
                    line = box_w - 1 - i;
                    break;
                default:
                    break;
            }
            set_dot(label, col + x, line + y);
        }
    }
}

void blit_rotated(BitmapView& label, std::int32_t x, std::int32_t y, const BitmapView& box,
                  int quarter_turns) {
    blit_window(label, x, y, box, 0, 0, static_cast<std::int64_t>(box.width),
                static_cast<std::int64_t>(box.height), quarter_turns);
}

}  // namespace native_raster
