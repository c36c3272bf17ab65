/*
 * Turns a prepared label into one ZPL string, appended to a single stream as the elements are
 * walked in document order. map_zpl_elements writes the header, works out the bar and cell widths
 * once, then puts a field origin before each element and hands the element to its writer. Text and
 * barcodes end in write_zpl_field_data, which escapes the data and enforces the size limit;
 * rectangles carry no data and close their own field. The first failure ends the run, and the
 * partial stream is dropped with it. Line feeds are used throughout and changed to the profile's
 * terminator at the very end.
 */
#include "core/generator/zpl.h"

#include "core/generator/detail/number_text.h"
#include "core/generator/detail/text.h"
#include "core/generator/placeholders.h"
#include "core/generator/rules.h"

#include <algorithm>
#include <cmath>

namespace generator {
namespace {

using detail::nearest;

// Code points that cannot stand raw in field data: the ZPL command prefixes, the underscore used
// as escape mark, and control characters. They are all below 0x80, so two hexadecimal digits are
// enough to write each one.
bool is_special(std::uint32_t cp) {
    return cp == '^' || cp == '_' || cp == '~' || cp < 0x20 || cp == 0x7F;
}

// The comparison is exact: no rotation, 0, 45, 360 or -90 all give N, the unrotated field.
char orientation_letter(const std::optional<double>& rotation) {
    if (!rotation) return 'N';
    if (*rotation == 90) return 'R';
    if (*rotation == 180) return 'I';
    if (*rotation == 270) return 'B';
    return 'N';
}

void append_int(std::string& out, std::int64_t v) {
    detail::append_integer(out, v);
}

// CR LF pairs and lone CRs become LF, and every LF becomes the field-block line break \&.
std::string field_block_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Steps over the LF of a pair, so that "a\r\nb" gives one break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\&";
        } else if (c == '\n') {
            out += "\\&";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Values shared by all elements of one label. The size is held by reference and must outlive this
// struct.
struct LabelMetrics {
    const ResolvedLabelSize& size;
    std::int64_t module;     // linear barcode narrow bar
    std::int64_t module_2d;  // QR cell / Data Matrix module
};

common::Status write_text(std::string& s, const PreparedGeneration& p, const LabelMetrics& m,
                          const LabelElement& e, char orientation) {
    const std::string text = fill_placeholders(e.text.value_or(""), *p.data, p.keys);
    const std::int64_t fh = nearest(e.fontSize.value_or(12.0) * m.size.scaleY);
    // A zero width means no field block: the text is neither wrapped nor aligned, textAlign is
    // ignored, and line breaks in it are not turned into \& but reach the field data as
    // hexadecimal escapes.
    if (e.w == 0) {
        s += "^A0";
        s.push_back(orientation);
        s.push_back(',');
        append_int(s, fh);
        s.push_back(',');
        append_int(s, fh);
        return write_zpl_field_data(s, text);
    }
    const std::int64_t bw = nearest(e.w * m.size.scaleX);
    char justify = 'L';
    if (e.textAlign == "right") justify = 'R';
    if (e.textAlign == "center") justify = 'C';
    s += "^FB";
    append_int(s, bw);
    // The block allows at most 20 lines, with no extra line spacing and, further on, no hanging
    // indent.
    s += ",20,0,";
    s.push_back(justify);
    s += ",0^A0";
    s.push_back(orientation);
    s.push_back(',');
    append_int(s, fh);
    s.push_back(',');
    append_int(s, fh);
    // Breaks must be converted before the escaping in write_zpl_field_data, which would otherwise
    // write them as _0D and _0A. The \& itself holds no special character and passes through
    // unchanged.
    return write_zpl_field_data(s, field_block_text(text));
}

common::Status write_barcode(std::string& s, const PreparedGeneration& p, const LabelMetrics& m,
                             const LabelElement& e, char o) {
    const std::string content = fill_placeholders(e.barcode_content(), *p.data, p.keys);
    const std::int64_t bh = nearest(e.h * m.size.scaleY);
    const char interpretation = e.showText ? 'Y' : 'N';
    const std::string symbology = normalize_symbology(e.barcodeType);
    // Both checks look at the content after the placeholders are filled, since the data decides
    // its final length and characters. Length is tested first, so a value failing both is reported
    // as too long.
    if (auto too_long = barcode_value_too_long(symbology, content))
        return common::fail(std::move(*too_long));
    if (auto mismatch = barcode_value_mismatch(symbology, content))
        return common::fail("barcode " + e.id + ": " + *mismatch);

    // Shared shape of the linear barcodes: ^BY sets narrow bar, ratio and height, then the
    // symbology's command follows. With o = N, height 80 and shown text, Code 128 gives
    // "^BCN,80,Y,N,N".
    const auto linear = [&](std::string_view command, bool height_after_mode,
                            std::string_view tail) {
        s += "^BY";
        append_int(s, m.module);
        s += ",3.0,";
        append_int(s, bh);
        s += command;
        s.push_back(o);
        s.push_back(',');
        if (height_after_mode) s += "N,";
        append_int(s, bh);
        s.push_back(',');
        s.push_back(interpretation);
        s += tail;
    };
    if (symbology == "code128" || symbology == "gs1-128") {
        linear("^BC", false, ",N,N");
    } else if (symbology == "ean13") {
        linear("^BE", false, ",N");
    } else if (symbology == "ean8") {
        linear("^B8", false, ",N");
    } else if (symbology == "upca") {
        linear("^BU", false, ",N,Y");
    } else if (symbology == "upce") {
        linear("^B9", false, ",N,Y");
    } else if (symbology == "code39") {
        // ^B3 takes its check digit switch before the height, unlike the other linear commands
        // here, hence the flag: "^B3N,N,80,Y,N".
        linear("^B3", true, ",N");
    } else if (symbology == "interleaved2of5") {
        linear("^B2", false, ",N,N");
    } else if (symbology == "qrcode" || symbology == "gs1qrcode") {
        s += "^BQ";
        s.push_back(o);
        s += ",2,";
        append_int(s, m.module_2d);
        // QR data starts with the error correction level (Q) and the input mode (A, automatic), so
        // this branch returns here with its own prefix instead of sharing the final write.
        return write_zpl_field_data(s, "QA," + content);
    } else if (symbology == "datamatrix" || symbology == "gs1datamatrix") {
        s += "^BX";
        s.push_back(o);
        s.push_back(',');
        append_int(s, m.module_2d);
        // 200 selects the ECC 200 form of Data Matrix.
        s += ",200";
    } else {
        return common::fail("native ZPL barcode is unsupported: " + symbology);
    }
    return write_zpl_field_data(s, content);
}

void write_rect(std::string& s, const PreparedGeneration& p, const LabelMetrics& m,
                const LabelElement& e, char o) {
    std::int64_t wd = nearest(e.w * m.size.scaleX);
    std::int64_t hd = nearest(e.h * m.size.scaleY);
    // ^GB has no orientation parameter, so a quarter turn is drawn by exchanging the sides; a half
    // turn changes nothing.
    if (o == 'R' || o == 'B') std::swap(wd, hd);
    std::int64_t thickness = nearest(e.borderWidth.value_or(1.0) * m.size.scaleX);
    const int rounding =
        p.profile->roundedBoxes
            ? zpl_corner_rounding(e.borderRadius.value_or(0.0) * m.size.scaleX, wd, hd)
            : 0;
    // ZPL widens a box to its line thickness, so a filled box takes its shorter side as the
    // thickness: it fills completely and keeps its shape.
    if (e.fill && !e.fill->empty() && *e.fill != "transparent") thickness = std::min(wd, hd);
    s += "^GB";
    append_int(s, wd);
    s.push_back(',');
    append_int(s, hd);
    s.push_back(',');
    append_int(s, thickness);
    s += ",B,";
    append_int(s, rounding);
    s += "^FS\n";
}

}  // namespace

int zpl_corner_rounding(double radius_dots, std::int64_t width_dots, std::int64_t height_dots) {
    const std::int64_t shorter = std::min(std::llabs(width_dots), std::llabs(height_dots));
    // Stops a division by zero for a box without area. The negated comparison also turns a NaN
    // radius into 0.
    if (shorter <= 0 || !(radius_dots > 0)) return 0;
    // ZPL rounds a corner with a radius of (degree / 8) x (shorter side / 2).
    const std::int64_t degree = nearest(radius_dots * 8.0 / (static_cast<double>(shorter) / 2.0));
    return static_cast<int>(std::clamp<std::int64_t>(degree, 0, 8));
}

common::Status write_zpl_field_data(std::string& stream, std::string_view text) {
    // The first pass only measures, so that the limit is judged before the stream is touched. An
    // escaped character takes three bytes, the others their own length.
    size_t encoded = 0;
    bool any_special = false;
    detail::for_each_code_point(text, [&](std::uint32_t cp, std::string_view bytes) {
        if (is_special(cp)) {
            encoded += 3;
            any_special = true;
        } else {
            encoded += bytes.size();
        }
    });
    // Room is left for "^FH_" (4), "^FD" (3) and "^FS\n" (4).
    const size_t bound = any_special ? kMaxGeneratedBytes - 11 : kMaxGeneratedBytes - 7;
    if (stream.size() + encoded > bound) {
        return common::fail("generated ZPL exceeds 16777216 bytes");
    }
    // The escape mark is switched on only for fields that need it: "A^B" becomes
    // "^FH_^FDA_5EB^FS", while "AB" becomes "^FDAB^FS".
    if (any_special) stream += "^FH_";
    stream += "^FD";
    static constexpr char kHex[] = "0123456789ABCDEF";
    detail::for_each_code_point(text, [&](std::uint32_t cp, std::string_view bytes) {
        if (is_special(cp)) {
            stream.push_back('_');
            stream.push_back(kHex[(cp >> 4) & 0xF]);
            stream.push_back(kHex[cp & 0xF]);
        } else {
            stream.append(bytes);
        }
    });
    stream += "^FS\n";
    return common::ok();
}

common::Result<std::string> map_zpl_elements(const PreparedGeneration& p,
                                             const ResolvedLabelSize& size) {
    std::string s;
    s.reserve(96 * p.doc.elements.size() + 128);
    s += "^XA\n^PW";
    append_int(s, size.widthDots);
    s += "\n^LL";
    append_int(s, size.heightDots);
    s += "\n^PON\n";
    if (p.config.darkness) {
        s += "^MD";
        detail::append_decimal(s, *p.config.darkness);
        s.push_back('\n');
    }
    if (p.config.printSpeed) {
        s += "^PR";
        detail::append_decimal(s, *p.config.printSpeed);
        s.push_back('\n');
    }
    // Must come before the first field, as it sets how the printer reads the text bytes that
    // follow.
    if (p.profile->utf8Text) s += "^CI28\n";

    // The lower bounds keep bars and cells from getting too thin at low scales: a scaleX of 2.1
    // gives 2 and 4 dots, while a scaleX of 1 would give 1 and 2 and is raised to 2 and 3.
    const LabelMetrics metrics{size, std::max<std::int64_t>(2, nearest(2 * size.scaleX / 2.1)),
                               std::max<std::int64_t>(3, nearest(2 * size.scaleX))};
    for (const auto& e : p.doc.elements) {
        const char o = orientation_letter(e.rotation);
        const auto field_origin = [&] {
            s += "^FO";
            append_int(s, nearest(e.x * size.scaleX));
            s.push_back(',');
            append_int(s, nearest(e.y * size.scaleY));
        };
        if (e.type == "text") {
            field_origin();
            if (auto st = write_text(s, p, metrics, e, o); !st) return std::unexpected(st.error());
        } else if (e.type == "barcode") {
            field_origin();
            if (auto st = write_barcode(s, p, metrics, e, o); !st) {
                return std::unexpected(st.error());
            }
        } else if (e.type == "rect") {
            field_origin();
            write_rect(s, p, metrics, e, o);
        } else {
            // One unknown element refuses the whole label rather than printing it with a part left
            // out.
            return common::fail("native ZPL element is unsupported: " + e.type);
        }
        // Rectangles do not pass through write_zpl_field_data, so this is where their growth meets
        // the limit.
        if (s.size() > kMaxGeneratedBytes) {
            return common::fail("generated ZPL exceeds 16777216 bytes");
        }
    }
    s += "^XZ";
    if (p.profile->lineTerminator == "\r\n") {
        std::string crlf;
        crlf.reserve(s.size() + s.size() / 16);
        // Only the line feeds between commands are met here: those inside field data have already
        // become \& or _0A, so the data is not altered.
        for (char c : s) {
            if (c == '\n') crlf.push_back('\r');
            crlf.push_back(c);
        }
        s = std::move(crlf);
    }
    return s;
}

}  // namespace generator
