#pragma once
// Reads barcodes back out of a rasterised label with zxing-cpp, a decoder written apart from
// the station, so a test checks what a scanner sees rather than what the encoder meant.

#include "native/native_raster/raster.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <string>
#include <vector>

namespace native_raster::test {

struct Decoded {
    std::string text;
    ZXing::BarcodeFormat format;
    std::string symbology_id;
};

// Dots of the label to hand the decoder: [left, right) × [top, bottom).
struct Area {
    std::uint64_t left, top, right, bottom;
};

inline bool is_dot(const RasterLabel& l, std::uint64_t x, std::uint64_t y) {
    return (l.bitmap[y * l.bytes_per_row + x / 8] & (0x80u >> (x % 8))) != 0;
}

// A linear symbol is read through a band across its bars, as a scanner's beam does: zxing-cpp
// 1.4 trips over its own line merging on some tall symbols (EAN-8) when given the whole height.
inline Area scan_band(const RasterLabel& l) {
    Area ink{l.width_dots, l.height_dots, 0, 0};
    for (std::uint64_t y = 0; y < l.height_dots; ++y) {
        for (std::uint64_t x = 0; x < l.width_dots; ++x) {
            if (!is_dot(l, x, y)) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                   std::max(ink.bottom, y + 1)};
        }
    }
    if (ink.right <= ink.left) return {0, 0, l.width_dots, l.height_dots};
    const bool bars_vertical = ink.right - ink.left >= ink.bottom - ink.top;
    if (bars_vertical) {
        const std::uint64_t mid = (ink.top + ink.bottom) / 2;
        return {0, std::max<std::uint64_t>(mid, 10) - 10, l.width_dots,
                std::min(mid + 10, l.height_dots)};
    }
    const std::uint64_t mid = (ink.left + ink.right) / 2;
    return {std::max<std::uint64_t>(mid, 10) - 10, 0, std::min(mid + 10, l.width_dots),
            l.height_dots};
}

// Grey pixels, 0 black and 255 white, one byte each.
inline std::vector<Decoded> decode_grey(const std::uint8_t* grey, int w, int h,
                                        ZXing::BarcodeFormats formats) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setFormats(formats);
    const ZXing::ImageView view(grey, w, h, ZXing::ImageFormat::Lum);
    std::vector<Decoded> out;
    for (const auto& r : ZXing::ReadBarcodes(view, hints)) {
        if (r.isValid()) out.push_back({r.text(), r.format(), r.symbologyIdentifier()});
    }
    return out;
}

// The area as grey pixels with a white margin of 16 dots, as a scanner would see it on white
// label stock.
inline std::vector<Decoded> decode_area(const RasterLabel& l, const Area& a,
                                        ZXing::BarcodeFormats formats) {
    const int margin = 16;
    const int w = static_cast<int>(a.right - a.left) + 2 * margin;
    const int h = static_cast<int>(a.bottom - a.top) + 2 * margin;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 255);
    for (std::uint64_t y = a.top; y < a.bottom; ++y) {
        for (std::uint64_t x = a.left; x < a.right; ++x) {
            if (is_dot(l, x, y)) grey[(y - a.top + margin) * w + (x - a.left) + margin] = 0;
        }
    }
    return decode_grey(grey.data(), w, h, formats);
}

inline std::vector<Decoded> decode_label(
    const RasterLabel& l, ZXing::BarcodeFormats formats = ZXing::BarcodeFormat::Any) {
    const bool linear = (formats & ZXing::BarcodeFormat::LinearCodes) == formats &&
                        formats != ZXing::BarcodeFormat::Any;
    const Area a = linear ? scan_band(l) : Area{0, 0, l.width_dots, l.height_dots};
    return decode_area(l, a, formats);
}

}  // namespace native_raster::test
