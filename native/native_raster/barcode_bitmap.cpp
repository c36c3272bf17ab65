#include "native/native_raster/barcode.h"

#include "core/generator/rules.h"
#include "native/native_raster/barcode_kinds.h"
#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/elements.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/text.h"
#include "native/native_raster/unicode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <memory>

namespace native_raster {

namespace {

constexpr std::int64_t kMaxBoxSide = 2147483647;

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// The encoded symbol as zint leaves it: module rows, each with its height in modules.
struct ModuleMatrix {
    ZintSymbol symbol;
    std::vector<int> row_modules;
    int quiet_zone = 0;

    int columns() const { return symbol->width; }
    bool dark(int row, int col) const {
        return (symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1;
    }
};

Result<ModuleMatrix> encode_symbol(const BarcodeKindInfo& info, const std::string& input, bool gs1,
                                   const json::Json& element) {
    ModuleMatrix m;
    m.symbol.reset(ZBarcode_Create());
    if (!m.symbol) return common::fail("out of memory");
    zint_symbol* s = m.symbol.get();
    s->symbology = info.zint_symbology;
    if (gs1 && info.zint_symbology == BARCODE_CODE128) s->symbology = BARCODE_GS1_128;
    // zint reads an EAN value that already carries its check digit only in its checking form;
    // otherwise 8 digits would be taken for the start of an EAN-13.
    if (info.zint_symbology == BARCODE_EANX && input.size() == (info.kind == "ean8" ? 8u : 13u)) {
        s->symbology = BARCODE_EANX_CHK;
    }
    // GS1 data arrives as "[AI]data" groups and is checked only for its structure, as the
    // element string rules do; zint's stricter AI checks would refuse labels that scan.
    s->input_mode = gs1 ? (GS1_MODE | GS1NOCHECK_MODE) : UNICODE_MODE;
    // Text beyond ASCII travels as UTF-8 behind an ECI header, so scanners read it back as
    // written instead of guessing a legacy code page.
    const bool ascii = std::all_of(input.begin(), input.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!gs1 && !ascii && !info.linear) s->eci = 26;
    if (info.kind == "qrcode" || info.kind == "gs1qrcode") {
        if (const std::string* level = string_member(element, "errorCorrection")) {
            const std::string l = ascii_lower(trim_unicode(*level));
            if (l == "l") s->option_1 = 1;
            if (l == "m") s->option_1 = 2;
            if (l == "q") s->option_1 = 3;
            if (l == "h") s->option_1 = 4;
        }
    }
    const int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(input.data()),
                                   static_cast<int>(input.size()));
    if (rc >= ZINT_ERROR) {
        return common::fail("encode " + std::string(info.kind) + ": " + s->errtxt);
    }
    m.quiet_zone = info.quiet_zone;
    for (int r = 0; r < s->rows; ++r) {
        // Stacked symbols (PDF417) give each row its own height; matrix rows are one module.
        const int h = info.zint_symbology == BARCODE_PDF417
                          ? std::max(1, static_cast<int>(std::lround(s->row_height[r])))
                          : 1;
        m.row_modules.push_back(info.linear ? 1 : h);
    }
    return m;
}

std::string zint_input(const std::string& value, bool gs1, const std::vector<Gs1Group>& groups) {
    if (!gs1 || !value.starts_with("(")) return value;
    std::string out;
    for (const auto& g : groups) out += "[" + g.ai + "]" + g.data;
    return out;
}

}  // namespace

Status rasterize_barcode(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                         const json::Json& data) {
    const std::string* preview = string_member(element, "imageData");
    const bool has_preview = preview != nullptr && !preview->empty();
    const auto fallback = [&](const common::Error& error) -> Status {
        if (has_preview) return draw_image(bitmap, ctx, element, *preview, false);
        return std::unexpected(error);
    };

    const auto value = barcode_value(element, data);
    if (!value) return fallback(value.error());
    const std::string kind = element_kind(element);
    const auto info = barcode_kind_info(kind);
    if (!info) {
        return fallback({"native raster barcode " + kind +
                         " has no Backend encoder; provide an embedded imageData preview or "
                         "switch the template to a supported symbology"});
    }
    const bool gs1 =
        info->gs1 == Gs1Mode::Always || (info->gs1 == Gs1Mode::WhenMarked && has_ai_marker(*value));
    if (auto too_long = generator::barcode_value_too_long(kind, *value))
        return fallback({std::move(*too_long)});
    if (!meets_content_rule(info->rule, *value)) {
        return fallback({"barcode " + kind + " contains invalid data: " + *value});
    }
    // The encoder would put its own check digit or a leading 0: another value than the label's.
    if (auto mismatch = generator::barcode_value_mismatch(kind, *value))
        return common::fail("barcode " + element_id(element) + ": " + *mismatch);
    Result<std::vector<Gs1Group>> groups = std::vector<Gs1Group>{};
    // GS1 data is read as "(AI)data" groups; digits run together carry no identifier the
    // encoder could trust, and the page refuses them in the same words.
    if (gs1 && !value->starts_with("(")) return fallback({std::string(kGs1NeedsMarkers)});
    if (gs1) {
        groups = parse_gs1_groups(*value);
        if (!groups) return std::unexpected(groups.error());
    }

    const auto placed = turned_element_box(element, ctx);
    if (!placed) return std::unexpected(placed.error());
    const auto [x, y, W, H, turns] = *placed;
    const auto show = element.find("showText");
    const bool show_text =
        info->linear && show != element.end() && show->is_boolean() && show->get<bool>();
    const std::int64_t band =
        show_text
            ? std::min(std::max<std::int64_t>(round_to_i64(0.18 * static_cast<double>(H)), 12),
                       std::max<std::int64_t>(H - 1, 1))
            : 0;
    const std::int64_t B = std::max<std::int64_t>(H - band, 1);
    if (W >= kMaxBoxSide) return common::fail("barcode width overflow");
    if (B >= kMaxBoxSide) return common::fail("barcode height overflow");

    const std::string input = zint_input(*value, gs1, *groups);
    // The budget is spent: the rasteriser names this element.
    if (!font::spend(bitmap.budget, kBarcodeWork + kBarcodeWorkPerByte * input.size()))
        return common::ok();
    auto matrix = encode_symbol(*info, input, gs1, element);
    if (!matrix) return fallback(matrix.error());
    const std::int64_t cols = matrix->columns() + 2 * matrix->quiet_zone;
    std::int64_t rows = 2 * matrix->quiet_zone;
    for (int r : matrix->row_modules) rows += r;
    // Whole dots per module, the largest that fits; a linear symbol's bars fill the height.
    std::int64_t module = info->linear ? W / cols : std::min(W / cols, B / rows);
    const std::int64_t mw = cols * std::max<std::int64_t>(module, 1);
    const std::int64_t mh = info->linear ? B : rows * std::max<std::int64_t>(module, 1);
    if (module < 1 || mw > W || mh > B) {
        return common::fail("barcode " + kind + " requires " + std::to_string(mw) + "x" +
                            std::to_string(mh) + " dots but element provides " + std::to_string(W) +
                            "x" + std::to_string(B));
    }

    const DotRect window = visible_box_window(bitmap, x, y, W, H, turns);
    if (window.right <= window.left || window.bottom <= window.top) return common::ok();
    const auto box_dots =
        static_cast<std::uint64_t>((window.right - window.left) * (window.bottom - window.top));
    if (!font::spend(bitmap.budget, box_dots * kBoxWorkPerDot)) return common::ok();
    OwnedBitmap box(static_cast<std::uint64_t>(window.right - window.left),
                    static_cast<std::uint64_t>(window.bottom - window.top));

    const std::int64_t left = (W - mw) / 2 + matrix->quiet_zone * module;
    const std::int64_t top = (B - mh) / 2 + (info->linear ? 0 : matrix->quiet_zone * module);
    std::int64_t row_top = top;
    for (std::size_t r = 0; r < matrix->row_modules.size(); ++r) {
        const std::int64_t row_height = info->linear ? B : matrix->row_modules[r] * module;
        for (int c = 0; c < matrix->columns(); ++c) {
            if (!matrix->dark(static_cast<int>(r), c)) continue;
            fill_dots(box.view, left + c * module - window.left, row_top - window.top, module,
                      row_height);
        }
        row_top += row_height;
    }
    if (band > 0) {
        const LabelFont& face = select_label_font("Inter", false);
        const double p = 0.78 * static_cast<double>(band);
        const double width = measure_line_width(face, p, *value);
        const DotRect clip{-window.left, B - window.top, W - window.left, H - window.top};
        // The line under the bars is lettering like any other and pays from the same budget.
        box.view.budget = bitmap.budget;
        draw_glyph_run(box.view, clip, face, p, p, *value,
                       std::max((static_cast<double>(W) - width) / 2, 0.0) - window.left,
                       static_cast<double>(B - window.top));
    }
    blit_window(bitmap, x, y, box.view, window.left, window.top, W, H, turns);
    return common::ok();
}

}  // namespace native_raster
