#include "native/native_raster/numbers.h"
#include "native/native_raster/text.h"
#include "native/native_raster/unicode.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// Widths of pieces of one paragraph. Every line the breaker tries is a run of the paragraph
// itself, so the paragraph is shaped once and a run's width is first estimated from the
// advances of its glyphs there. Only a run whose estimate lies within the reach of shaping
// context (kerning, contextual forms at its ends) of the limit is shaped on its own, as a
// line is drawn; this keeps breaking linear in the text while every break falls where
// shaping each candidate whole would put it.
class ParagraphWidths {
  public:
    ParagraphWidths(const LabelFont& face, double pixel_scale, std::string_view paragraph,
                    double max_width, font::WorkBudget* budget)
        : face_(face),
          p_(pixel_scale),
          text_(paragraph),
          max_width_(max_width),
          units_to_width_(pixel_scale / (face.ascender() - face.descender())),
          reach_(2.0 * face.units_per_em()),
          prefix_(paragraph.size() + 1, 0),
          budget_(budget) {
        if (!font::spend(budget_, font::shaping_work(paragraph.size()))) return;
        std::vector<std::int64_t> at(paragraph.size() + 1, 0);
        for (const auto& g : face.shape(paragraph)) {
            at[std::min<std::size_t>(g.cluster, paragraph.size())] += g.x_advance;
        }
        for (std::size_t i = 0; i < paragraph.size(); ++i) prefix_[i + 1] = prefix_[i] + at[i];
    }

    // Whether the run [begin, end) measures at most the limit.
    bool fits(std::size_t begin, std::size_t end) {
        if (begin == end) return 0 <= max_width_;
        const double estimate = static_cast<double>(prefix_[end] - prefix_[begin]);
        if ((estimate + reach_) * units_to_width_ <= max_width_) return true;
        if ((estimate - reach_) * units_to_width_ > max_width_) return false;
        // Close to the limit: shaped alone, as often as a line can afford. Past that only a
        // run of zero-width characters could still be close, and the estimate serves.
        if (exact_in_line_ >= kExactPerLine ||
            !font::spend(budget_, font::shaping_work(end - begin)))
            return estimate * units_to_width_ <= max_width_;
        ++exact_in_line_;
        return measure_line_width(face_, p_, text_.substr(begin, end - begin)) <= max_width_;
    }

    void next_line() { exact_in_line_ = 0; }

  private:
    static constexpr int kExactPerLine = 8;

    const LabelFont& face_;
    double p_;
    std::string_view text_;
    double max_width_;
    double units_to_width_;
    double reach_;
    std::vector<std::int64_t> prefix_;
    font::WorkBudget* budget_;
    int exact_in_line_ = 0;
};

// Byte length of the UTF-8 character starting at `at` (the text is valid UTF-8).
std::size_t utf8_char_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - at);
}

void wrap_paragraph(const LabelFont& face, double p, std::string_view paragraph, double max_width,
                    font::WorkBudget* budget, std::vector<std::string>& lines) {
    ParagraphWidths widths(face, p, paragraph, max_width, budget);
    // The current line is always the run [line_begin, line_end) of the paragraph.
    std::size_t line_begin = 0;
    std::size_t line_end = 0;
    const auto emit = [&] {
        lines.emplace_back(paragraph.substr(line_begin, line_end - line_begin));
        widths.next_line();
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = paragraph.find(' ', start);
        const std::size_t word_end = blank == std::string_view::npos ? paragraph.size() : blank;
        if (widths.fits(start, word_end)) {
            if (line_begin == line_end) {
                line_begin = start;
                line_end = word_end;
            } else if (widths.fits(line_begin, word_end)) {
                line_end = word_end;
            } else {
                emit();
                line_begin = start;
                line_end = word_end;
            }
        } else {
            if (line_begin != line_end) emit();
            line_begin = line_end = start;
            for (std::size_t at = start; at < word_end;) {
                const std::size_t next = at + utf8_char_length(paragraph, at);
                if (line_begin != line_end && !widths.fits(line_begin, next)) {
                    emit();
                    line_begin = at;
                } else if (line_begin == line_end) {
                    line_begin = at;
                }
                line_end = next;
                at = next;
            }
        }
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    lines.emplace_back(paragraph.substr(line_begin, line_end - line_begin));
}

bool valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            n = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            n = 2;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            n = 3;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (at + n >= text.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(text[at + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        at += n + 1;
    }
    return true;
}

}  // namespace

std::vector<std::string> wrap_text_lines(const LabelFont& face, double pixel_scale,
                                         std::string_view text, double max_width,
                                         font::WorkBudget* budget) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    // Breaking walks the text by its UTF-8 characters; broken bytes become U+FFFD first, as
    // shaping them would show.
    std::string repaired;
    if (!valid_utf8(text)) {
        for (const std::string& ch : utf8_characters(text)) repaired += ch;
        text = repaired;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        wrap_paragraph(face, pixel_scale,
                       text.substr(start, feed == std::string_view::npos ? std::string_view::npos
                                                                         : feed - start),
                       max_width, budget, lines);
        if (feed == std::string_view::npos) break;
        if (budget != nullptr && budget->exhausted()) break;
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

namespace {

// Where a dot of a line can land: the clip within the bitmap, carried back through the turn
// into the frame the line is laid out in, with a dot to spare for the rounding of turned
// dots. Empty when nothing of the clip is on the bitmap.
std::optional<font::DotWindow> source_window(const BitmapView& bitmap, const DotRect& clip,
                                             const Turn& turn) {
    const DotRect seen{std::max<std::int64_t>(clip.left, 0), std::max<std::int64_t>(clip.top, 0),
                       std::min(clip.right, static_cast<std::int64_t>(bitmap.width)),
                       std::min(clip.bottom, static_cast<std::int64_t>(bitmap.height))};
    if (seen.left >= seen.right || seen.top >= seen.bottom) return std::nullopt;
    double wx0 = static_cast<double>(seen.left);
    double wy0 = static_cast<double>(seen.top);
    double wx1 = static_cast<double>(seen.right);
    double wy1 = static_cast<double>(seen.bottom);
    if ((turn.quarter_turns & 3) != 0) {
        const Turn back{(4 - (turn.quarter_turns & 3)) & 3, turn.dst_cx, turn.dst_cy, turn.src_cx,
                        turn.src_cy};
        turn_point(back, wx0, wy0);
        turn_point(back, wx1, wy1);
        if (wx0 > wx1) std::swap(wx0, wx1);
        if (wy0 > wy1) std::swap(wy0, wy1);
    }
    // A box turned about a centre far off the label carries the window out of the dots'
    // range: the spare dot is added before rounding, which saturates at the range's ends.
    return font::DotWindow{round_to_i64(std::floor(wx0) - 2), round_to_i64(std::floor(wy0) - 2),
                           round_to_i64(std::ceil(wx1) + 2), round_to_i64(std::ceil(wy1) + 2)};
}

// A line's glyphs reach at most about an em above or below its ascender-to-descender box,
// and its underline lies within two ems below the box's top.
bool band_meets(const font::DotWindow& window, double glyph_scale_y, double y) {
    const double reach = std::abs(glyph_scale_y);
    return y + 3 * reach >= static_cast<double>(window.top) &&
           y - reach <= static_cast<double>(window.bottom);
}

}  // namespace

bool line_may_show(const BitmapView& bitmap, const DotRect& clip, double glyph_scale_y, double y,
                   const Turn& turn) {
    const auto window = source_window(bitmap, clip, turn);
    return window && band_meets(*window, glyph_scale_y, y);
}

void draw_glyph_run(BitmapView& bitmap, const DotRect& clip, const LabelFont& face,
                    double glyph_scale_x, double glyph_scale_y, std::string_view text, double x,
                    double y, const Turn& turn) {
    if (text.empty()) return;
    const auto visible = source_window(bitmap, clip, turn);
    if (!visible) return;
    const font::DotWindow& window = *visible;
    // A line wholly above, below or right of what shows is not even shaped.
    const double reach_x = std::abs(glyph_scale_x);
    if (!band_meets(window, glyph_scale_y, y) ||
        !(x - reach_x <= static_cast<double>(window.right))) {
        return;
    }
    if (!font::spend(bitmap.budget, font::shaping_work(text.size()))) return;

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
        // The pen only moves right, so once it is past what shows the rest of the line is too.
        if (ox - reach_x > static_cast<double>(window.right)) break;
        face.cover_glyph(g.id, ox, oy, hf, vf, kCoverageThreshold, window, bitmap.budget, plot);
        if (bitmap.budget != nullptr && bitmap.budget->exhausted()) return;
        pen_x += g.x_advance;
        pen_y += g.y_advance;
    }
}

}  // namespace native_raster
