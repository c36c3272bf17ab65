/*
 * Draws text and rectangle elements, and supplies the font size limit that tables use too. A text
 * is filled, wrapped and aligned in the element's own units; scaling to dots and turning happen
 * only as each line is drawn. A rectangle is converted to dots at once and painted as a fill with
 * a border over it. Text work is paid from the bitmap's budget, and running out ends the element
 * with an ok status.
 */
#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/elements.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/text.h"
#include "native/native_raster/unicode.h"

#include <algorithm>
#include <cmath>

namespace native_raster {

namespace {

// A numeric weight wins; otherwise only the word "bold", in any letter case, counts as heavy.
// draw_text picks the bold face from 600 upwards.
double font_weight(const json::Json& element) {
    if (auto w = finite_member(element, "fontWeight")) return *w;
    if (const std::string* s = string_member(element, "fontWeight");
        s && ascii_lower(*s) == "bold") {
        return 700;
    }
    return 400;
}

// A string that is present but empty is kept; the fallback is not used for it.
std::string string_or(const json::Json& element, std::string_view key, std::string_view fallback) {
    const std::string* s = string_member(element, key);
    return s ? *s : std::string(fallback);
}

// The farthest a turned text's centre may lie from the label's corner, in dots.
constexpr double kMaxTurnCentreDots = 2147483647.0;

}  // namespace

// The label's longer side in element units: 800 by 400 dots at 8 dots per unit gives max(100, 50)
// = 100. Both scales must be above zero.
double largest_font_size(const RasterContext& ctx) {
    return std::max(static_cast<double>(ctx.width_dots) / ctx.scale_x,
                    static_cast<double>(ctx.height_dots) / ctx.scale_y);
}

Status draw_text(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                 const json::Json& data) {
    const double x = number_or(element, "x", 0);
    const double y = number_or(element, "y", 0);
    const double w = std::max(number_or(element, "w", 1), 1.0);
    const double h = std::max(number_or(element, "h", 1), 1.0);
    const double size =
        std::min(std::max(number_or(element, "fontSize", 12), 1.0), largest_font_size(ctx));
    const LabelFont& face =
        select_label_font(string_or(element, "fontFamily", "Inter"), font_weight(element) >= 600);
    const std::string written = string_or(element, "text", "");
    // The budget is spent: the rasteriser names this element.
    if (!font::spend(bitmap.budget, placeholder_work(written, data))) return common::ok();
    const auto text = fill_placeholders_within(written, data, kMaxFilledTextBytes);
    if (!text) {
        return common::fail("text " + element_id(element) + " exceeds " +
                            std::to_string(kMaxFilledTextBytes) +
                            " bytes once its placeholders are filled");
    }
    // Still in element units, like `w`, so wrapping does not depend on the scale or the rotation.
    const double p = font_pixel_scale(face, size);
    const std::vector<std::string> lines = wrap_text_lines(face, p, *text, w, bitmap.budget);
    if (lines.empty() || (bitmap.budget != nullptr && bitmap.budget->exhausted()))
        return common::ok();

    const double line_height = 1.2 * size;
    const double block = static_cast<double>(lines.size()) * line_height;
    const std::string valign = string_or(element, "verticalAlign", "");
    // Values other than top and bottom centre the block. A block taller than its box spills out
    // evenly: size 10 with three lines is 36 high, so in a box of 20 it starts 8 units above y.
    const double y0 = valign == "top"      ? y
                      : valign == "bottom" ? y + h - block
                                           : y + (h - block) / 2;
    const std::string align = string_or(element, "textAlign", "");
    const bool underline =
        string_or(element, "textDecoration", "").find("underline") != std::string::npos;

    const int turns = quarter_turns(number_or(element, "rotation", 0)).value_or(0);
    const bool odd = (turns & 1) != 0;
    // A quarter-turned line runs down the label, so its length needs the vertical scale. With
    // scales 8 and 6, its widths are laid out at 6 dots per unit and its heights at 8.
    const double sx = odd ? ctx.scale_y : ctx.scale_x;
    const double sy = odd ? ctx.scale_x : ctx.scale_y;
    // The first centre uses the swapped scales the line is laid out in, the second the label's
    // real ones. Both are the middle of the same box.
    Turn turn{turns, (x + w / 2) * sx, (y + h / 2) * sy, (x + w / 2) * ctx.scale_x,
              (y + h / 2) * ctx.scale_y};
    // A text is turned about its box's centre; one beyond the range of dots a box may span
    // cannot carry a dot back to the label.
    const auto placeable = [](double v) { return std::abs(v) <= kMaxTurnCentreDots; };
    // Unturned text skips this test. A centre that is not a number fails the comparison too and is
    // rejected.
    if (turns != 0 && !(placeable(turn.src_cx) && placeable(turn.src_cy) &&
                        placeable(turn.dst_cx) && placeable(turn.dst_cy))) {
        return common::fail("text " + element_id(element) + " box is too large to turn");
    }
    const DotRect whole{0, 0, static_cast<std::int64_t>(ctx.width_dots),
                        static_cast<std::int64_t>(ctx.height_dots)};
    // Splits the space left in the line height evenly above and below the glyph box; it is
    // negative when the box is taller than the line.
    const double half_leading = (line_height - p) / 2;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double line_top = y0 + static_cast<double>(i) * line_height;
        // Most lines of a text far longer than its box fall off the label; they are neither
        // measured nor drawn (the underline of such a line is off the label too).
        if (!line_may_show(bitmap, whole, p * sy, (line_top + half_leading) * sy, turn)) continue;
        // Covers the measuring below; draw_glyph_run charges for its own shaping.
        if (!font::spend(bitmap.budget, font::shaping_work(lines[i].size()))) break;
        const double width = measure_line_width(face, p, lines[i]);
        // Unknown alignments fall back to the left. A line wider than the box gets a negative
        // offset and starts before x.
        const double offset = align == "right"    ? w - width
                              : align == "center" ? (w - width) / 2
                                                  : 0;
        draw_glyph_run(bitmap, whole, face, p * sx, p * sy, lines[i], (x + offset) * sx,
                       (line_top + half_leading) * sy, turn);
        if (!underline) continue;
        // The bar starts one unit below the font size: line top 50, size 10 and scale 8 put it at
        // 488, with a thickness of 8 dots. Corners are worked out before the turn, in the same
        // space as the glyphs.
        double ax = (x + offset) * sx;
        double ay = (line_top + size + 1) * sy;
        double bx = ax + width * sx;
        double by = ay + std::max(sy, 1.0);
        // A turn can swap which corner is left or upper, which is why the fill below takes the
        // smaller of each pair.
        if (turns != 0) {
            turn_point(turn, ax, ay);
            turn_point(turn, bx, by);
        }
        // The bar's extent follows the turned corners: along x for an unturned or half-turned
        // line, along y for a quarter-turned one.
        const double along = std::max(1.0, std::round(std::abs(width * sx)));
        // Rounded by itself and not as the gap between two rounded corners, so the bar's thickness
        // does not vary with its position.
        const double across = std::max(1.0, std::round(std::max(sy, 1.0)));
        const double cols = odd ? across : along;
        const double rows = odd ? along : across;
        fill_dots(bitmap, round_to_i64(std::min(ax, bx)), round_to_i64(std::min(ay, by)),
                  round_to_i64(cols), round_to_i64(rows));
        if (bitmap.budget != nullptr && bitmap.budget->exhausted()) break;
    }
    return common::ok();
}

void draw_rect(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element) {
    const std::int64_t left = to_dots(number_or(element, "x", 0), ctx.scale_x);
    const std::int64_t top = to_dots(number_or(element, "y", 0), ctx.scale_y);
    const std::int64_t width = to_size_dots(number_or(element, "w", 0), ctx.scale_x);
    const std::int64_t height = to_size_dots(number_or(element, "h", 0), ctx.scale_y);
    // Dots are either set or not, so whichever other colour is named, the whole box is filled
    // solid.
    if (const std::string* fill = string_member(element, "fill");
        fill && *fill != "white" && *fill != "#ffffff" && *fill != "transparent") {
        fill_dots(bitmap, left, top, width, height);
    }
    const std::int64_t t = round_to_i32(std::min(ctx.scale_x, ctx.scale_y) *
                                        static_cast<float>(number_or(element, "borderWidth", 0)));
    // A border that rounds to less than one dot, or a negative one, draws nothing.
    if (t < 1) return;
    // The border is the box less its inner box; walking the label's rows keeps a border of
    // any thickness as cheap as the label itself.
    const std::int64_t inner_top = top + t;
    const std::int64_t inner_bottom = top + height - t;
    const std::int64_t first = std::max<std::int64_t>(top, 0);
    const std::int64_t last =
        std::min<std::int64_t>(top + height, static_cast<std::int64_t>(bitmap.height));
    for (std::int64_t y = first; y < last; ++y) {
        // The width test does the same sideways: when the two side strips would meet or overlap,
        // the row is painted once at full width.
        if (y >= inner_top && y < inner_bottom && 2 * t < width) {
            fill_dots(bitmap, left, y, t, 1);
            fill_dots(bitmap, left + width - t, y, t, 1);
        } else {
            fill_dots(bitmap, left, y, width, 1);
        }
    }
}

}  // namespace native_raster
