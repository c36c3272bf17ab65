/*
 * Writes a prepared label as a TSPL command stream. map_tspl_elements emits the setup lines, then
 * each element in document order, then the print command; positions and sizes are turned from
 * canvas units into whole dots on the way. Texts and barcodes have their placeholders filled and
 * are checked against the shared content rules before any of their command is written. The first
 * element that cannot be expressed natively ends the run with an error, and the partly built
 * stream is dropped.
 */
#include "core/generator/tspl.h"

#include "core/generator/detail/number_text.h"
#include "core/generator/detail/text.h"
#include "core/generator/placeholders.h"
#include "core/generator/rules.h"

#include <algorithm>

namespace generator {
namespace {

using detail::nearest;

// Builds one command line: numbers and quoted texts separated by commas.
class Command {
  public:
    Command(std::string& out, std::string_view name) : out_(out) {
        out_ += name;
        out_.push_back(' ');
    }
    // The line ends when the object dies: at the semicolon for a temporary, at the end of the
    // scope for a named one. Two commands alive on the same string would mix their parts.
    ~Command() { out_ += "\r\n"; }
    Command& num(std::int64_t v) {
        sep();
        detail::append_integer(out_, v);
        return *this;
    }
    // Nothing is escaped here, so the text must already be free of double quotes and line breaks;
    // one quote would end the argument early.
    Command& quoted(std::string_view text) {
        sep();
        out_.push_back('"');
        out_ += text;
        out_.push_back('"');
        return *this;
    }
    Command& raw(std::string_view text) {
        sep();
        out_ += text;
        return *this;
    }

  private:
    void sep() {
        if (!first_) out_.push_back(',');
        first_ = false;
    }
    std::string& out_;
    bool first_ = true;
};

// Brings the angle into 0 to 359 and keeps only quarter turns: -90 becomes 270, 450 becomes 90,
// and 45 falls back to 0.
std::int64_t tspl_rotation(const std::optional<double>& rotation) {
    if (!rotation) return 0;
    std::int64_t r = nearest(*rotation) % 360;
    // The remainder of a negative number is negative in C++, hence the added turn.
    if (r < 0) r += 360;
    return (r == 90 || r == 180 || r == 270) ? r : 0;
}

struct Linear {
    std::string_view symbology;
    std::string_view type;
    std::int64_t per_char;  // modules per character, 0 for fixed-width symbols
    std::int64_t base;
};

// Linear symbols with a native command. The last two numbers estimate the symbol's width in
// modules, from which a narrow bar width is chosen when the element gives none.
constexpr Linear kLinear[] = {
    {"code128", "128", 11, 35},        {"ean13", "EAN13", 0, 95}, {"ean8", "EAN8", 0, 67},
    {"upca", "UPCA", 0, 95},           {"upce", "UPCE", 0, 51},   {"code39", "39", 14, 30},
    {"interleaved2of5", "25", 14, 30},
};

struct Place {
    std::int64_t x;
    std::int64_t y;
    std::int64_t r;
};

common::Status write_text(std::string& s, const PreparedGeneration& p, const LabelElement& e,
                          const Place& at) {
    const std::string content = fill_placeholders(e.text.value_or(""), *p.data, p.keys);
    // An empty text writes nothing and is no error, whatever its styles; the complexity test must
    // therefore come after this one.
    if (content.empty()) return common::ok();
    if (tspl_text_is_complex(e, content)) return common::fail("TSPL text requires bitmap: " + e.id);
    // Converts 96-per-inch pixels to 72-per-inch points: a size of 16 gives 12. The floor of 1
    // keeps a tiny size from becoming 0.
    const std::int64_t f =
        e.fontSize ? std::max<std::int64_t>(1, nearest(*e.fontSize * 72.0 / 96.0)) : 9;
    std::int64_t align = 1;
    if (e.textAlign == "right") align = 3;
    if (e.textAlign == "center") align = 2;
    Command(s, "TEXT").num(at.x).num(at.y).quoted("0").num(at.r).num(f).num(f).num(align).quoted(
        tspl_text(content));
    return common::ok();
}

void write_rect(std::string& s, const PreparedGeneration& p, const ResolvedLabelSize& size,
                const LabelElement& e, const Place& at) {
    // At least one dot each way, so a hairline rectangle does not vanish when its size rounds to
    // 0.
    std::int64_t wd = std::max<std::int64_t>(1, nearest(e.w * size.scaleX));
    std::int64_t hd = std::max<std::int64_t>(1, nearest(e.h * size.scaleY));
    // BAR and BOX take no rotation argument, so a quarter turn is expressed by swapping the sides:
    // 640 by 160 dots becomes 160 by 640.
    if (at.r == 90 || at.r == 270) std::swap(wd, hd);
    if (e.fill && !e.fill->empty() && *e.fill != "transparent") {
        Command(s, "BAR").num(at.x).num(at.y).num(wd).num(hd);
        return;
    }
    // Line width and radius have no direction, so the smaller scale serves both axes when they
    // differ.
    const double line_scale = std::min(size.scaleX, size.scaleY);
    const std::int64_t t =
        std::max<std::int64_t>(1, nearest(e.borderWidth.value_or(1.0) * line_scale));
    const std::int64_t rr =
        p.profile->roundedBoxes
            ? std::max<std::int64_t>(0, nearest(e.borderRadius.value_or(0.0) * line_scale))
            : 0;
    Command box(s, "BOX");
    // BOX takes its opposite corner, unlike BAR above, which takes a width and height.
    box.num(at.x).num(at.y).num(at.x + wd).num(at.y + hd).num(t);
    if (rr > 0) box.num(rr);
}

// Checks run from general to specific: characters, then length, then check digit or digit count.
// An empty content is skipped without error. Only a value that passed them all is written, as
// DMATRIX, QRCODE or one of the linear types.
common::Status write_barcode(std::string& s, const PreparedGeneration& p,
                             const ResolvedLabelSize& size, const LabelElement& e,
                             const Place& at) {
    const std::string content = fill_placeholders(e.barcode_content(), *p.data, p.keys);
    if (content.empty()) return common::ok();
    const std::string symbology = normalize_symbology(e.barcodeType);
    if (detail::has_byte_outside_printable_ascii(content) ||
        content.find('"') != std::string::npos || fails_gs1_rule(symbology, content)) {
        return common::fail("TSPL barcode requires bitmap: " + e.id);
    }
    if (auto too_long = barcode_value_too_long(symbology, content))
        return common::fail(std::move(*too_long));
    if (auto mismatch = barcode_value_mismatch(symbology, content))
        return common::fail("barcode " + e.id + ": " + *mismatch);
    const std::int64_t wb = std::max<std::int64_t>(1, nearest(e.w * size.scaleX));
    const std::int64_t hb = std::max<std::int64_t>(1, nearest(e.h * size.scaleY));
    std::string written = tspl_text(content);

    if (symbology == "datamatrix") {
        // Whole-number division first, then the conversion: a box of 200 by 200 dots gives 200 /
        // 24 = 8. A 40-dot box gives 1, which the clamp lifts to 2.
        const double fallback = static_cast<double>(std::min(wb, hb) / 24);
        const std::int64_t module =
            std::clamp<std::int64_t>(nearest(e.moduleWidth.value_or(fallback)), 2, 10);
        // ~ is the escape character that c126 selects; a literal one is doubled.
        std::string escaped;
        // Doubling happens after the length check, so the limit counts the value's own bytes and
        // not the added escapes: "a~b" counts as 3 and is written as "a~~b".
        for (char c : written) {
            escaped.push_back(c);
            if (c == '~') escaped.push_back('~');
        }
        Command(s, "DMATRIX")
            .num(at.x)
            .num(at.y)
            .num(wb)
            .num(hb)
            .raw("c126")
            .raw("x" + std::to_string(module))
            .raw("r" + std::to_string(at.r))
            .quoted(escaped);
        return common::ok();
    }
    if (symbology == "qrcode") {
        // Same scheme as for Data Matrix, but a cell may be a single dot: a 200-dot box gives 200
        // / 29 = 6.
        const double fallback = static_cast<double>(std::min(wb, hb) / 29);
        const std::int64_t cell =
            std::clamp<std::int64_t>(nearest(e.moduleWidth.value_or(fallback)), 1, 10);
        Command(s, "QRCODE")
            .num(at.x)
            .num(at.y)
            .raw("M")
            .num(cell)
            .raw("A")
            .num(at.r)
            .raw("M2")
            .raw("S7")
            .quoted(written);
        return common::ok();
    }
    for (const auto& linear : kLinear) {
        if (linear.symbology != symbology) continue;
        const auto chars = static_cast<std::int64_t>(content.size());
        // Ten characters of code128 make 11 * 10 + 35 = 145 modules; in a 400-dot box that leaves
        // 400 / 145 = 2 dots for a narrow bar and 4 for a wide one.
        const std::int64_t modules = linear.per_char * chars + linear.base;
        const double fallback = static_cast<double>(std::max<std::int64_t>(1, wb / modules));
        // An explicit module width replaces the fitted one and may make the symbol wider than its
        // box; only the range 1 to 10 is enforced.
        const std::int64_t narrow =
            std::clamp<std::int64_t>(nearest(e.moduleWidth.value_or(fallback)), 1, 10);
        Command(s, "BARCODE")
            .num(at.x)
            .num(at.y)
            .quoted(linear.type)
            .num(hb)
            .num(e.showText ? 1 : 0)
            .num(at.r)
            .num(narrow)
            .num(2 * narrow)
            .quoted(written);
        return common::ok();
    }
    // Reached by symbologies that have neither a branch above nor a table entry, such as pdf417.
    return common::fail("native TSPL barcode is unsupported: " + symbology);
}

}  // namespace

// Makes a text fit for a quoted argument: a run of line breaks becomes one blank and a double
// quote becomes a single one, so "a\r\nb" turns into "a b". Other bytes pass unchanged.
std::string tspl_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_break = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!in_break) out.push_back(' ');
            in_break = true;
            continue;
        }
        in_break = false;
        out.push_back(c == '"' ? '\'' : c);
    }
    return out;
}

std::string tspl_mm_text(double mm) {
    return detail::mm_text(mm);
}

common::Result<std::string> map_tspl_elements(const PreparedGeneration& p,
                                              const ResolvedLabelSize& size) {
    std::string s;
    s.reserve(96 * p.doc.elements.size() + 160);
    const auto& cfg = p.config;
    s += "SIZE " + tspl_mm_text(size.widthMm) + " mm," + tspl_mm_text(size.heightMm) + " mm\r\n";
    s += "GAP " + tspl_mm_text(cfg.gapMm.value_or(2.0)) + " mm,0 mm\r\n";
    s += "DIRECTION 1\r\nREFERENCE 0,0\r\n";
    const std::int64_t speed =
        cfg.printSpeed ? std::clamp<std::int64_t>(nearest(*cfg.printSpeed), 1, 12) : 4;
    Command(s, "SPEED").num(speed);
    // Halves the darkness to fit the 0 to 15 density scale: 20 gives 10, and 30 or more gives 15.
    const std::int64_t density =
        cfg.darkness ? std::clamp<std::int64_t>(nearest(*cfg.darkness * 0.5), 0, 15) : 8;
    Command(s, "DENSITY").num(density);
    if (p.profile->utf8Text) s += "CODEPAGE UTF-8\r\n";
    // Clears the image buffer, so it has to come before the first element is drawn.
    s += "CLS\r\n";

    for (const auto& e : p.doc.elements) {
        // A start left of or above the label is moved to the edge, so no negative coordinate
        // reaches the printer; the element shifts and is not cut.
        const Place at{std::max<std::int64_t>(0, nearest(e.x * size.scaleX)),
                       std::max<std::int64_t>(0, nearest(e.y * size.scaleY)),
                       tspl_rotation(e.rotation)};
        if (e.type == "text") {
            if (auto st = write_text(s, p, e, at); !st) return std::unexpected(st.error());
        } else if (e.type == "rect") {
            write_rect(s, p, size, e, at);
        } else if (e.type == "barcode") {
            if (auto st = write_barcode(s, p, size, e, at); !st) {
                return std::unexpected(st.error());
            }
        } else {
            return common::fail("native TSPL element is unsupported: " + e.type);
        }
        // Checked after each element so that a label with many large elements stops growing soon
        // after the limit.
        if (s.size() > kMaxGeneratedBytes) {
            return common::fail("generated TSPL exceeds 16777216 bytes");
        }
    }
    s += "PRINT 1,1\r\n";
    return s;
}

}  // namespace generator
