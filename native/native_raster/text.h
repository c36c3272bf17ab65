#pragma once
// The text engine every element with lettering shares (text elements, tables, the line under
// a barcode): font choice, line measuring, line breaking and drawing a shaped run of glyphs as
// black dots with a fixed coverage threshold, so lettering looks the same everywhere.

#include "native/native_raster/bitmap.h"
#include "native/native_raster/font/label_font.h"
#include "native/native_raster/raster.h"

#include <string>
#include <string_view>
#include <vector>

namespace native_raster {

using font::LabelFont;

// A dot is black when at least this share of it is covered by the glyph outline.
inline constexpr float kCoverageThreshold = 0.32f;

// Family trimmed and ASCII lower-cased: "roboto" and "montserrat" whatever the weight,
// "ubuntu" regular or bold, anything else Inter regular or bold.
const LabelFont& select_label_font(std::string_view family, bool bold);

// size × (ascender − descender) / unitsPerEm: the height of the face's ascender-to-descender
// box at that size.
double font_pixel_scale(const LabelFont& face, double size);

// Advance sum of the shaped text in the unit of the size behind `pixel_scale`.
double measure_line_width(const LabelFont& face, double pixel_scale, std::string_view text);

// Breaks at line feeds, then at single blanks, then inside over-long words character by
// character; widths compare with "at most". The shaping it does is paid from `budget`; once
// that is spent the lines found so far are returned.
std::vector<std::string> wrap_text_lines(const LabelFont& face, double pixel_scale,
                                         std::string_view text, double max_width,
                                         font::WorkBudget* budget = nullptr);

// A quarter turn about two centres: the source centre the line was laid out around and the
// destination centre on the label.
struct Turn {
    int quarter_turns = 0;
    double src_cx = 0;
    double src_cy = 0;
    double dst_cx = 0;
    double dst_cy = 0;
};

// Maps a point (dot centre or corner) by the turn.
void turn_point(const Turn& turn, double& x, double& y);

// Whether any glyph of a line whose box's top is at y (dots, before the turn) can land
// inside `clip` and the bitmap: a line wholly above or below what shows need not be measured
// or drawn.
bool line_may_show(const BitmapView& bitmap, const DotRect& clip, double glyph_scale_y, double y,
                   const Turn& turn = {});

// Draws one line with its ascender-to-descender box's top-left at (x, y) in dots; glyph
// scales are the pixel scale times dots per size unit. Dots outside `clip` or the bitmap are
// dropped, and only glyphs that can reach them are shaped and covered, paid from the
// bitmap's budget; once that is spent the rest of the line is not drawn.
void draw_glyph_run(BitmapView& bitmap, const DotRect& clip, const LabelFont& face,
                    double glyph_scale_x, double glyph_scale_y, std::string_view text, double x,
                    double y, const Turn& turn = {});

}  // namespace native_raster
