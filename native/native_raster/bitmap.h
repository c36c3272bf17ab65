#pragma once
// The label bitmap as the drawers see it: rows of ceil(width / 8) bytes from the top down,
// the most significant bit the leftmost dot, a set bit a black dot. Drawers only ever set
// bits, so black wins where elements overlap and their order does not matter; a dot outside
// the bitmap is dropped, never wrapped into the next row.

#include "native/native_raster/font/work_budget.h"

#include <cstdint>
#include <span>
#include <vector>

namespace native_raster {

class PictureCache;

struct BitmapView {
    std::span<std::uint8_t> bytes;
    std::uint64_t bytes_per_row = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // What drawing into this label may still cost; none for a scratch bitmap of a test.
    font::WorkBudget* budget = nullptr;
    // The pictures this label has decoded so far; none for a scratch bitmap.
    PictureCache* pictures = nullptr;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && static_cast<std::uint64_t>(x) < width &&
               static_cast<std::uint64_t>(y) < height;
    }
};

// ORs the dot's bit in; a dot outside the bitmap is skipped.
inline void set_dot(BitmapView& bitmap, std::int64_t x, std::int64_t y) {
    if (!bitmap.contains(x, y)) return;
    const auto ux = static_cast<std::uint64_t>(x);
    bitmap.bytes[static_cast<std::uint64_t>(y) * bitmap.bytes_per_row + ux / 8] |=
        static_cast<std::uint8_t>(0x80u >> (ux % 8));
}

inline bool dot_is_set(const BitmapView& bitmap, std::int64_t x, std::int64_t y) {
    if (!bitmap.contains(x, y)) return false;
    const auto ux = static_cast<std::uint64_t>(x);
    return (bitmap.bytes[static_cast<std::uint64_t>(y) * bitmap.bytes_per_row + ux / 8] &
            (0x80u >> (ux % 8))) != 0;
}

// Sets every dot of the rectangle [left, left + width) × [top, top + height), clipped, paid
// from the bitmap's budget by the bytes it touches; what the budget cannot pay is not drawn.
void fill_dots(BitmapView& bitmap, std::int64_t left, std::int64_t top, std::int64_t width,
               std::int64_t height);

// A rectangle in dots, right and bottom exclusive.
struct DotRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// A white bitmap that owns its bytes.
struct OwnedBitmap {
    std::vector<std::uint8_t> bytes;
    BitmapView view;

    OwnedBitmap(std::uint64_t width, std::uint64_t height);
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// The dots of a box_w × box_h box, placed turned by `quarter_turns` with its top-left at
// (x, y), that land on the label, in box coordinates (empty when none do). Drawing only this
// window keeps a box far larger than the label from costing more than the label.
DotRect visible_box_window(const BitmapView& label, std::int32_t x, std::int32_t y,
                           std::int64_t box_w, std::int64_t box_h, int quarter_turns);

// blit_rotated for a window of a larger box: the window's dot (a, b) is the box's dot
// (origin_x + a, origin_y + b).
void blit_window(BitmapView& label, std::int32_t x, std::int32_t y, const BitmapView& window,
                 std::int64_t origin_x, std::int64_t origin_y, std::int64_t box_w,
                 std::int64_t box_h, int quarter_turns);

// ORs every black dot of `box` into `label`, turned by `quarter_turns` clockwise (0..3), with
// the turned box's top-left corner at (x, y). Dots falling outside the label are dropped.
void blit_rotated(BitmapView& label, std::int32_t x, std::int32_t y, const BitmapView& box,
                  int quarter_turns);

}  // namespace native_raster
