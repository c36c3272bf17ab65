/*
 * Writes the label as one SBPL hexadecimal graphic, measured in cells of 8 × 8 dots. The bounds
 * are checked first because the header's zero-padded fields set a minimum width, not a maximum,
 * and a longer number would shift what follows.
 */
#include "native/native_raster/encoders.h"

#include <cstdio>

namespace native_raster {

Result<std::vector<std::uint8_t>> encode_sbpl_raster(const RasterLabel& raster) {
    const std::uint64_t h = (raster.width_dots + 7) / 8;
    const std::uint64_t v = (raster.height_dots + 7) / 8;
    // Three digits of cells allow 999 × 8 = 7992 dots a side.
    if (h >= 1000 || v >= 1000 || raster.width_dots >= 10000 || raster.height_dots >= 10000) {
        return common::fail("SBPL raster dimensions exceed command bounds");
    }
    char head[96];
    std::snprintf(head, sizeof head,
                  "\x1b"
                  "A\x1b"
                  "A1%04llu%04llu\x1b"
                  "H0000\x1b"
                  "V0000\x1b"
                  "GH%03llu%03llu",
                  static_cast<unsigned long long>(raster.height_dots),
                  static_cast<unsigned long long>(raster.width_dots),
                  static_cast<unsigned long long>(h), static_cast<unsigned long long>(v));
    std::vector<std::uint8_t> out(head, head + std::char_traits<char>::length(head));
    out.reserve(out.size() + h * v * 16 + 8);
    for (std::uint64_t block = 0; block < v; ++block) {
        for (std::uint64_t col = 0; col < h; ++col) {
            // A cell's eight rows go out before the next cell to the right. At 100 dots high the
            // 13th band covers rows 96..103, and rows 100..103 are sent as zeros instead of being
            // read past the bitmap.
            for (std::uint64_t r = 0; r < 8; ++r) {
                const std::uint64_t y = block * 8 + r;
                const std::uint8_t b =
                    y < raster.height_dots ? raster.bitmap[y * raster.bytes_per_row + col] : 0;
                append_hex_byte(out, b);
            }
        }
    }
    for (char c : std::string_view("\x1bQ1\x1bZ")) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace native_raster
