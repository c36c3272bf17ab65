#include "native/native_raster/numbers.h"
#include "native/native_raster/text.h"
#include "native/native_raster/unicode.h"

#include <cmath>

namespace native_raster {

using font::Face;

const LabelFont& select_label_font(std::string_view family, bool bold) {
    const std::string name = ascii_lower(trim_unicode(family));
    if (name == "roboto") return font::label_font(Face::RobotoRegular);
    if (name == "montserrat") return font::label_font(Face::MontserratThin);
    if (name == "ubuntu") return font::label_font(bold ? Face::UbuntuBold : Face::UbuntuRegular);
    return font::label_font(bold ? Face::InterBold : Face::InterRegular);
}

double font_pixel_scale(const LabelFont& face, double size) {
    return size * (face.ascender() - face.descender()) / face.units_per_em();
}

double measure_line_width(const LabelFont& face, double pixel_scale, std::string_view text) {
    if (text.empty()) return 0;
    return static_cast<double>(face.advance_sum(text)) * pixel_scale /
           (face.ascender() - face.descender());
}

namespace {

void wrap_paragraph(const LabelFont& face, double p, std::string_view paragraph, double max_width,
                    std::vector<std::string>& lines) {
    std::string current;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = paragraph.find(' ', start);
        const std::string_view word = paragraph.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (measure_line_width(face, p, word) <= max_width) {
            if (current.empty()) {
                current = word;
            } else {
                std::string candidate = current + " " + std::string(word);
                if (measure_line_width(face, p, candidate) <= max_width) {
                    current = std::move(candidate);
                } else {
                    lines.push_back(std::move(current));
                    current = word;
                }
            }
        } else {
            if (!current.empty()) {
                lines.push_back(std::move(current));
                current.clear();
            }
            for (const std::string& ch : utf8_characters(word)) {
                std::string candidate = current + ch;
                if (measure_line_width(face, p, candidate) <= max_width) {
                    current = std::move(candidate);
                } else {
                    if (!current.empty()) lines.push_back(std::move(current));
                    current = ch;
                }
            }
        }
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    lines.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrap_text_lines(const LabelFont& face, double pixel_scale,
                                         std::string_view text, double max_width) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        wrap_paragraph(face, pixel_scale,
                       text.substr(start, feed == std::string_view::npos ? std::string_view::npos
                                                                         : feed - start),
                       max_width, lines);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

void turn_point(const Turn& turn, double& x, double& y) {
    const double dx = x - turn.src_cx;
    const double dy = y - turn.src_cy;
    switch (turn.quarter_turns & 3) {
        case 1:
            x = turn.dst_cx - dy;
            y = turn.dst_cy + dx;
            break;
        case 2:
            x = turn.dst_cx - dx;
            y = turn.dst_cy - dy;
            break;
        case 3:
            x = turn.dst_cx + dy;
            y = turn.dst_cy - dx;
            break;
        default:
            break;
    }
}

void draw_glyph_run(BitmapView& bitmap, const DotRect& clip, const LabelFont& face,
                    double glyph_scale_x, double glyph_scale_y, std::string_view text, double x,
                    double y, const Turn& turn) {
    if (text.empty()) return;
    const double span = face.ascender() - face.descender();
    const double hf = glyph_scale_x / span;
    const double vf = glyph_scale_y / span;
    const double baseline = y + face.ascender() * vf;
    const auto plot = [&](std::int64_t col, std::int64_t row) {
        if ((turn.quarter_turns & 3) != 0) {
            double cx = static_cast<double>(col) + 0.5;
            double cy = static_cast<double>(row) + 0.5;
            turn_point(turn, cx, cy);
            col = round_to_i64(cx - 0.5);
            row = round_to_i64(cy - 0.5);
        }
        if (clip.contains(col, row)) set_dot(bitmap, col, row);
    };
    double pen_x = 0;
    double pen_y = 0;
    for (const auto& g : face.shape(text)) {
        const double ox = x + (pen_x + g.x_offset) * hf;
        const double oy = baseline - (pen_y + g.y_offset) * vf;
        face.cover_glyph(g.id, ox, oy, hf, vf, kCoverageThreshold, plot);
        pen_x += g.x_advance;
        pen_y += g.y_advance;
    }
}

}  // namespace native_raster
