/*
 * Loads a font through HarfBuzz, shapes UTF-8 text into glyph ids and advances, and reports the
 * dots a glyph's outline covers. The constructor checks the font tables before it makes the font
 * and the draw callbacks immutable; the const methods then keep their working data in locals.
 * Sizes stay in font units until cover_glyph scales them: it collects the outline as Segments,
 * finds its box, pays the budget and only then fills a CoverageGrid. label_font keeps one
 * LabelFont per Face, built from the spans of embedded_font.
 */
#include "native/native_raster/font/label_font.h"

#include "native/native_raster/font/coverage.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace native_raster::font {

namespace {

// Aborts without running destructors, so the checks in the constructor need no clean-up before
// calling it.
[[noreturn]] void stop(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// OpenType stores numbers high byte first: FF 38 reads as -200. A table that is absent or too
// short gives 0, which the constructor's height check relies on.
std::int16_t read_i16(hb_blob_t* blob, unsigned offset) {
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    if (data == nullptr || offset + 2 > length) return 0;
    const auto hi = static_cast<unsigned char>(data[offset]);
    const auto lo = static_cast<unsigned char>(data[offset + 1]);
    return static_cast<std::int16_t>((hi << 8) | lo);
}

// A glyph outline in font units, as HarfBuzz hands it over.
struct Segment {
    // The kind tells how many slots of x and y are in use: one for Move and Line, two for Quad,
    // three for Cubic. The end point is in the last used slot, after the control points.
    enum Kind { Move, Line, Quad, Cubic } kind;
    float x[3];
    float y[3];
};

// The callbacks capture nothing and find their target through `out`, so one set serves every glyph
// and thread. Whoever draws with it must pass a std::vector<Segment>* as the draw data.
hb_draw_funcs_t* make_outline_funcs() {
    hb_draw_funcs_t* funcs = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float x, float y, void*) {
            static_cast<std::vector<Segment>*>(out)->push_back({Segment::Move, {x}, {y}});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float x, float y, void*) {
            static_cast<std::vector<Segment>*>(out)->push_back({Segment::Line, {x}, {y}});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float cx, float cy, float x, float y,
           void*) {
            static_cast<std::vector<Segment>*>(out)->push_back({Segment::Quad, {cx, x}, {cy, y}});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float c1x, float c1y, float c2x,
           float c2y, float x, float y, void*) {
            static_cast<std::vector<Segment>*>(out)->push_back(
                {Segment::Cubic, {c1x, c2x, x}, {c1y, c2y, y}});
        },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(funcs);
    return funcs;
}

}  // namespace

// Owns one reference to each HarfBuzz object. The null checks matter for a constructor that throws
// halfway, when later handles are not yet set.
struct LabelFont::Handles {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    hb_draw_funcs_t* outline = nullptr;

    ~Handles() {
        if (outline != nullptr) hb_draw_funcs_destroy(outline);
        if (font != nullptr) hb_font_destroy(font);
        if (face != nullptr) hb_face_destroy(face);
        if (blob != nullptr) hb_blob_destroy(blob);
    }
};

LabelFont::LabelFont(std::span<const std::uint8_t> bytes) : handles_(std::make_unique<Handles>()) {
    auto& h = *handles_;
    // The blob points at the caller's bytes and has no destroy callback, so those bytes must
    // outlive this object.
    h.blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr);
    if (hb_face_count(h.blob) == 0) stop("embedded label OpenType font");
    h.face = hb_face_create(h.blob, 0);
    units_per_em_ = static_cast<int>(hb_face_get_upem(h.face));
    hb_blob_t* head = hb_face_reference_table(h.face, HB_TAG('h', 'e', 'a', 'd'));
    // The units per em sit in bytes 18 and 19 of this table. HarfBuzz answers with a default of
    // 1000 when it finds no valid table, so the value alone would not show that it is missing.
    const bool has_head = hb_blob_get_length(head) >= 20;
    hb_blob_destroy(head);
    if (!has_head || units_per_em_ <= 0) stop("embedded label font units per em");
    hb_blob_t* hhea = hb_face_reference_table(h.face, HB_TAG('h', 'h', 'e', 'a'));
    // The ascender and descender follow the four-byte version. Without the table both read as 0,
    // and the test for a positive height below stops the process.
    ascender_ = read_i16(hhea, 4);
    descender_ = read_i16(hhea, 6);
    hb_blob_destroy(hhea);
    if (hb_face_get_glyph_count(h.face) == 0 || ascender_ - descender_ <= 0) {
        stop("embedded label outline font");
    }
    h.font = hb_font_create(h.face);
    // Positions come back in font units; the drawers scale them themselves.
    hb_font_set_scale(h.font, units_per_em_, units_per_em_);
    hb_font_make_immutable(h.font);
    h.outline = make_outline_funcs();
}

// Defaulted here and not in the header, because unique_ptr needs the complete Handles type to
// delete it.
LabelFont::~LabelFont() = default;

std::vector<ShapedGlyph> LabelFont::shape(std::string_view text) const {
    std::vector<ShapedGlyph> glyphs;
    if (text.empty()) return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(handles_->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        // After hb_shape the codepoint field holds a glyph id, no longer a Unicode character. The
        // values are copied because info and pos point into the buffer destroyed below.
        glyphs.push_back({info[i].codepoint, pos[i].x_advance, pos[i].y_advance, pos[i].x_offset,
                          pos[i].y_offset, info[i].cluster});
    }
    hb_buffer_destroy(buffer);
    return glyphs;
}

std::int64_t LabelFont::advance_sum(std::string_view text) const {
    std::int64_t sum = 0;
    // Taken from the shaped glyphs, so kerning and ligatures count. Each call shapes the whole
    // text again.
    for (const auto& g : shape(text)) sum += g.x_advance;
    return sum;
}

void LabelFont::cover_glyph(std::uint32_t glyph, double origin_x, double origin_y, double hf,
                            double vf, float threshold, const DotWindow& window, WorkBudget* budget,
                            const std::function<void(std::int64_t, std::int64_t)>& dot) const {
    std::vector<Segment> path;
    hb_font_get_glyph_shape(handles_->font, glyph, handles_->outline, &path);
    if (path.empty()) return;

    // Scale into dots, y downwards, and find the whole-dot bounding box.
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = min_x;
    double max_x = -min_x;
    double max_y = -min_x;
    std::vector<std::array<double, 6>> points(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Control points count towards the box too: a curve never leaves the hull of its points,
        // so the box can be too large but not too small.
        const int n = path[i].kind == Segment::Cubic ? 3 : path[i].kind == Segment::Quad ? 2 : 1;
        for (int k = 0; k < n; ++k) {
            const double px = origin_x + path[i].x[k] * hf;
            // Font y grows upwards and label y downwards, hence the minus: with origin_y 100 and
            // vf 0.02, a point at y = 700 lands on 86.
            const double py = origin_y - path[i].y[k] * vf;
            points[i][2 * k] = px;
            points[i][2 * k + 1] = py;
            min_x = std::min(min_x, px);
            max_x = std::max(max_x, px);
            min_y = std::min(min_y, py);
            max_y = std::max(max_y, py);
        }
    }
    if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_y) ||
        !std::isfinite(max_y)) {
        return;
    }
    // The grid is the glyph's whole-dot box cut to the window: edges left of it still reach
    // the dots through the grid's first column, so the dots inside keep their coverage, and
    // a glyph far larger than the label, or wholly off it, costs no more than what shows.
    const double left = std::max(std::floor(min_x), static_cast<double>(window.left));
    const double top = std::max(std::floor(min_y), static_cast<double>(window.top));
    const double right = std::min(std::ceil(max_x) + 1, static_cast<double>(window.right));
    const double bottom = std::min(std::ceil(max_y) + 1, static_cast<double>(window.bottom));
    if (!(left < right) || !(top < bottom)) return;
    const double width = right - left;
    const double height = bottom - top;
    // CoverageGrid adds two cells to each row, so the width must leave room for them in an int.
    if (width > std::numeric_limits<int>::max() - 2 || height > std::numeric_limits<int>::max())
        return;
    // Paid before the grid is allocated: a box of 40 by 30 dots with 20 segments costs 1220 units.
    // A refusal also marks the budget as exhausted, so later drawing on it stops as well.
    if (!spend(budget, static_cast<std::uint64_t>(width * height) + path.size())) return;

    CoverageGrid grid(static_cast<int>(width), static_cast<int>(height));
    // Start and current point begin equal, so the first Move has no contour to close.
    float start_x = 0, start_y = 0, cur_x = 0, cur_y = 0;
    // Held within a range that floats and the grid's row numbers take; a glyph on a label
    // never reaches that far.
    constexpr double reach = 1e9;
    auto local = [&](double v, double base) {
        // The base is subtracted in double and only the small remainder becomes a float, which
        // keeps the fraction of a dot even far from the label's origin.
        return static_cast<float>(std::clamp(v - base, -reach, reach));
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto& p = points[i];
        switch (path[i].kind) {
            case Segment::Move:
                // No close callback is registered, so a contour that ends away from its start gets
                // its closing edge here; the coverage sums need closed outlines.
                if (cur_x != start_x || cur_y != start_y) grid.line(cur_x, cur_y, start_x, start_y);
                start_x = cur_x = local(p[0], left);
                start_y = cur_y = local(p[1], top);
                break;
            case Segment::Line: {
                const float x = local(p[0], left), y = local(p[1], top);
                grid.line(cur_x, cur_y, x, y);
                cur_x = x;
                cur_y = y;
                break;
            }
            case Segment::Quad: {
                const float x = local(p[2], left), y = local(p[3], top);
                grid.quadratic(cur_x, cur_y, local(p[0], left), local(p[1], top), x, y);
                cur_x = x;
                cur_y = y;
                break;
            }
            case Segment::Cubic: {
                const float x = local(p[4], left), y = local(p[5], top);
                grid.cubic(cur_x, cur_y, local(p[0], left), local(p[1], top), local(p[2], left),
                           local(p[3], top), x, y);
                cur_x = x;
                cur_y = y;
                break;
            }
        }
    }
    // The last contour has no Move after it to close it.
    if (cur_x != start_x || cur_y != start_y) grid.line(cur_x, cur_y, start_x, start_y);
    // left and top are whole numbers already, so the casts lose no fraction and grid cells map
    // back to label dots by plain addition.
    const auto base_x = static_cast<std::int64_t>(left);
    const auto base_y = static_cast<std::int64_t>(top);
    grid.for_each_covered(threshold, [&](int col, int row) { dot(base_x + col, base_y + row); });
}

const LabelFont& label_font(Face face) {
    // Built once, on the first request from any thread, then only read.
    static const std::array<const LabelFont*, 6> faces = [] {
        std::array<const LabelFont*, 6> all{};
        // Relies on the enum running from 0 to 5 without gaps; another Face needs a larger count
        // here and its own case in embedded_font. The objects are never deleted, so references
        // stay valid even while static objects are destroyed at exit.
        for (int i = 0; i < 6; ++i) all[i] = new LabelFont(embedded_font(static_cast<Face>(i)));
        return all;
    }();
    return *faces[static_cast<int>(face)];
}

}  // namespace native_raster::font
