/*
 * Turns a barcode element into ZPL text, so that the printer draws the bars itself instead of
 * receiving them as dots. The value is filled and checked first, then the box is scaled to dots
 * and the room for the text line is taken off the bar height. The symbology is looked up only
 * after that, because its command embeds the final height. Its module count then settles the bar
 * width and the centring.
 */
#include "native/native_raster/barcode.h"
#include "native/native_raster/barcode_kinds.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/unicode.h"

#include "core/generator/rules.h"

#include <algorithm>
#include <cmath>

namespace native_raster {

namespace {

struct NativeSymbology {
    std::int64_t modules;
    std::string command;
};

// The module counts are widths in narrow bars. A code128 value costs 11 per character plus 35 for
// start, check and stop, so ten characters give 145.
std::optional<NativeSymbology> native_symbology(std::string_view kind, std::string_view value,
                                                std::int64_t height, char line) {
    const std::string h = std::to_string(height);
    const auto chars = static_cast<std::int64_t>(utf8_length(value));
    if (kind == "ean8") return NativeSymbology{67, "^B8N," + h + "," + line + ",N"};
    if (kind == "upca") return NativeSymbology{95, "^BUN," + h + "," + line + ",N,Y"};
    if (kind == "upce") return NativeSymbology{51, "^B9N," + h + "," + line + ",N,Y"};
    if (kind == "ean13") return NativeSymbology{95, "^BEN," + h + "," + line + ",N"};
    if (kind == "code39")
        return NativeSymbology{13 * chars + 25, "^B3N,N," + h + "," + line + ",N"};
    if (kind == "code128" || kind == "gs1-128") {
        return NativeSymbology{11 * chars + 35, "^BCN," + h + "," + line + ",N,N"};
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> zpl_barcode_command(const json::Json& element, const json::Json& data,
                                        float scale_x, float scale_y) {
    const auto filled = raw_barcode_value(element, data);
    if (!filled) return common::fail("barcode value exceeds 4096 UTF-8 bytes");
    const std::string& value = *filled;
    // A remaining "{{" is a placeholder that was not filled, and it would otherwise be encoded as
    // the barcode's content.
    if (value.empty() || value.find("{{") != std::string::npos) {
        return common::fail("barcode has unresolved data");
    }
    const std::string kind = element_kind(element);
    if (auto too_long = generator::barcode_value_too_long(kind, value))
        return common::fail(std::move(*too_long));
    const std::int64_t x = std::max(to_dots(number_or(element, "x", 0), scale_x), 0);
    const std::int64_t y = std::max(to_dots(number_or(element, "y", 0), scale_y), 0);
    const std::int64_t w = to_size_dots(number_or(element, "w", 0), scale_x);
    const std::int64_t h = to_size_dots(number_or(element, "h", 0), scale_y);
    const auto show = element.find("showText");
    const bool show_text = show != element.end() && show->is_boolean() && show->get<bool>();

    std::int64_t bar_height = h;
    if (show_text) {
        // The band is 20 scaled dots, but at least 12, and it leaves one dot of bar where it can.
        // At scale 1, h = 80 leaves 60 dots of bar and h = 16 leaves 1. With h = 10 the result is
        // -2, which the clamp below lifts to 1.
        const std::int64_t band =
            std::max<std::int64_t>(12, std::min<std::int64_t>(round_to_i64(20.0f * scale_y),
                                                              std::max<std::int64_t>(h - 1, 12)));
        bar_height = h - band;
    }
    bar_height = std::max<std::int64_t>(bar_height, 1);
    const auto symbology = native_symbology(kind, value, bar_height, show_text ? 'Y' : 'N');
    if (!symbology) return common::fail("unsupported ZPL barcode type in raster path: " + kind);
    // Takes the widest whole module that fits, up to 10. For 95 modules, w = 400 gives 4, so the
    // symbol is 380 dots wide and starts 10 dots in. With w = 50 the module stays at 1 and the
    // symbol overruns the box, so it starts at x instead of being centred to the left of it.
    const std::int64_t m =
        w < symbology->modules ? 1 : std::min<std::int64_t>(w / symbology->modules, 10);
    const std::int64_t symbol_width = symbology->modules * m;
    const std::int64_t fo_x = symbol_width > w ? x : x + (w - symbol_width) / 2;
    return "^FO" + std::to_string(fo_x) + "," + std::to_string(y) + "^BY" + std::to_string(m) +
           ",3.0," + std::to_string(bar_height) + symbology->command + "^FD" + value + "^FS\n";
}

}  // namespace native_raster
