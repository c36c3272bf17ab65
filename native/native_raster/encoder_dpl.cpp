/*
 * Wraps an 8-bit greyscale BMP of the label in DPL commands: the picture is stored under a name,
 * then a label format prints it by that name. The name is hashed from the picture and must be the
 * same in the store and the print command. Size limits are checked before the output is reserved,
 * and the header fields are written in the fixed order of the BMP format.
 */
#include "native/native_raster/encoders.h"

#include <cmath>
#include <cstdio>

namespace native_raster {

namespace {

constexpr std::uint64_t kMaxDplImageBytes = 16775882;
// 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes: 14 + 40 + 1024 =
// 1078.
constexpr std::uint32_t kBmpHeaderBytes = 1078;

// Lowest byte first, as BMP requires: 1078 in four bytes is 36 04 00 00 in hexadecimal.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The printer stores the picture under this name, so an identical label reuses the name.
std::string image_name(const RasterLabel& raster) {
    // FNV-1a over the dots, then both dimensions, since an 8 × 2 and a 16 × 1 label can hold the
    // same two bytes.
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint8_t b) {
        hash ^= b;
        hash *= 16777619u;
    };
    for (std::uint8_t b : raster.bitmap) mix(b);
    for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(raster.width_dots >> (8 * i)));
    for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(raster.height_dots >> (8 * i)));
    char buf[16];
    std::snprintf(buf, sizeof buf, "MK%08X", hash);
    return buf;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_dpl_raster(const RasterLabel& raster,
                                                    const json::Json& config) {
    if (raster.width_dots >= 10000 || raster.height_dots >= 10000) {
        return common::fail("DPL raster dimensions must be in 1..9999 dots");
    }
    const std::string name = image_name(raster);
    const auto dpi_value = finite_member(config, "dpi");
    const double dpi = dpi_value ? std::clamp(std::round(*dpi_value), 0.0, 4294967295.0) : 203.0;
    // BMP rows are padded to a multiple of four bytes, here one byte per dot: 101 dots take 104.
    const std::uint64_t stride = (raster.width_dots + 3) / 4 * 4;
    const std::uint64_t image_size = stride * raster.height_dots;
    if (image_size > kMaxDplImageBytes) return common::fail("DPL BMP exceeds output limit");
    const auto per_metre = static_cast<std::uint32_t>(std::max(std::round(dpi / 0.0254), 1.0));

    std::vector<std::uint8_t> out;
    out.reserve(image_size + kBmpHeaderBytes + 128);
    append(out, "\x02xD" + name + "\r\x02IDb" + name + "\r");
    append(out, "BM");
    put_le(out, kBmpHeaderBytes + image_size, 4);
    put_le(out, 0, 4);
    put_le(out, kBmpHeaderBytes, 4);
    put_le(out, 40, 4);
    put_le(out, raster.width_dots, 4);
    // A positive height tells a BMP reader that the rows run from the bottom up, which the pixel
    // loop has to match.
    put_le(out, raster.height_dots, 4);
    put_le(out, 1, 2);
    put_le(out, 8, 2);
    put_le(out, 0, 4);
    put_le(out, image_size, 4);
    put_le(out, per_metre, 4);
    put_le(out, per_metre, 4);
    put_le(out, 256, 4);
    put_le(out, 2, 4);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        out.insert(out.end(), {v, v, v, 0});
    }
    // Bottom row first; black is palette entry 0, white (and the row padding) entry 255.
    for (std::uint64_t r = raster.height_dots; r-- > 0;) {
        const std::uint8_t* row = raster.bitmap.data() + r * raster.bytes_per_row;
        for (std::uint64_t x = 0; x < stride; ++x) {
            // The width test keeps the padding white whatever the spare bits of the row's last
            // byte hold.
            const bool black = x < raster.width_dots && (row[x / 8] & (0x80u >> (x % 8))) != 0;
            out.push_back(black ? 0 : 255);
        }
    }
    append(out, "\r\x02L\rD11\r1Y1100000000000" + name + "\rQ0001\rE\r");
    return out;
}

}  // namespace native_raster
