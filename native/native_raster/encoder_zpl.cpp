/*
 * Writes a complete ZPL label: page settings, the bitmap as one compressed ^GFA graphic, then the
 * overlay commands. Each bitmap row becomes hexadecimal text and is shortened either to a
 * one-character row code or to counted runs of equal digits. The previous row's text is carried
 * along so that a repeat can be recognised.
 */
#include "native/native_raster/encoders.h"

#include <string>

namespace native_raster {

namespace {

void append_row_hex(std::string& out, const std::uint8_t* row, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) append_hex_byte(out, row[i]);
}

// ZPL's run-length letters: 'g'..'z' count 20..400, 'G'..'Y' count 1..19.
void append_run(std::string& out, char c, std::size_t run) {
    // A single digit needs no count. A run of 45 zeros becomes "hK0" (40 + 5), and 419 becomes
    // "zY0" (400 + 19).
    if (run == 1) {
        out.push_back(c);
        return;
    }
    while (run > 19) {
        const std::size_t n = std::min<std::size_t>(run / 20, 20);
        out.push_back(static_cast<char>('f' + n));
        run -= 20 * n;
    }
    if (run > 0) out.push_back(static_cast<char>('F' + run));
    out.push_back(c);
}

void append_compressed_row(std::string& out, std::string_view hex) {
    std::size_t i = 0;
    while (i < hex.size()) {
        std::size_t j = i + 1;
        while (j < hex.size() && hex[j] == hex[i]) ++j;
        append_run(out, hex[i], j - i);
        i = j;
    }
}

}  // namespace

std::string zpl_graphic_data(const RasterLabel& raster) {
    std::string out;
    std::string previous;
    std::string row_hex;
    const std::uint64_t bpr = raster.bytes_per_row;
    for (std::uint64_t y = 0; y < raster.height_dots; ++y) {
        const std::uint8_t* row = raster.bitmap.data() + y * bpr;
        row_hex.clear();
        append_row_hex(row_hex, row, bpr);
        // The codes mean "same as the row above", "zeros to the end" and "ones to the end". The
        // first row has nothing to repeat, hence y > 0. The 'F' test matches upper-case digits
        // only.
        if (y > 0 && row_hex == previous) {
            out.push_back(':');
        } else if (row_hex.find_first_not_of('0') == std::string::npos) {
            out.push_back(',');
        } else if (row_hex.find_first_not_of('F') == std::string::npos) {
            out.push_back('!');
        } else {
            append_compressed_row(out, row_hex);
        }
        // Keeps this row's full text even when just ':' was written, so a third equal row still
        // matches.
        std::swap(previous, row_hex);
    }
    return out;
}

std::vector<std::uint8_t> encode_zpl(const RasterLabel& raster, const EncoderSettings& settings) {
    std::string out = "^XA\n^PW" + std::to_string(raster.width_dots) + "\n^LL" +
                      std::to_string(raster.height_dots) + "\n^PON\n";
    if (settings.darkness) out += "^MD" + shortest_decimal(*settings.darkness) + "\n";
    if (settings.print_speed) out += "^PR" + shortest_decimal(*settings.print_speed) + "\n";
    // ^GFA counts the bytes of the unpacked bitmap, not the length of the compressed text.
    const std::string total = std::to_string(raster.bitmap.size());
    out += "^FO0,0^GFA," + total + "," + total + "," + std::to_string(raster.bytes_per_row) + ",";
    out += zpl_graphic_data(raster);
    out += "^FS\n";
    // Overlays are copied in verbatim between the graphic's ^FS and the closing ^XZ, so each must
    // be a complete field.
    for (const auto& command : raster.overlay_commands) out += command;
    out += "^XZ";
    return {out.begin(), out.end()};
}

}  // namespace native_raster
