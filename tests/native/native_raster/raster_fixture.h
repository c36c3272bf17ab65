#pragma once
// Small builders for label documents and bitmap checks shared by the rasteriser tests.

#include "native/native_raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace native_raster::test {

using json::Json;

// A 58 × 40 mm label whose canvas is drawn in millimetres (one canvas unit = one mm).
inline Json mm_document(Json elements = Json::array(), double width_mm = 58,
                        double height_mm = 40) {
    return Json{{"widthMm", width_mm},
                {"heightMm", height_mm},
                {"canvas", {{"width", width_mm}, {"height", height_mm}}},
                {"elements", std::move(elements)}};
}

inline Json printer(std::string protocol = "epl", double dpi = 203) {
    return Json{{"protocol", std::move(protocol)}, {"connection", "tcp"}, {"dpi", dpi}};
}

inline Result<RasterLabel> render(const Json& config, const Json& doc,
                                  const Json& data = Json::object()) {
    return rasterize_document({config, doc, data});
}

inline bool dot(const RasterLabel& l, std::uint64_t x, std::uint64_t y) {
    return (l.bitmap[y * l.bytes_per_row + x / 8] & (0x80u >> (x % 8))) != 0;
}

inline std::uint64_t black_dots(const RasterLabel& l) {
    std::uint64_t n = 0;
    for (std::uint8_t b : l.bitmap) n += static_cast<std::uint64_t>(__builtin_popcount(b));
    return n;
}

// The bounding box of the black dots: {left, top, right, bottom} (right/bottom exclusive),
// all zero when the label is white.
struct Ink {
    std::uint64_t left = 0, top = 0, right = 0, bottom = 0;
};
inline Ink ink(const RasterLabel& l) {
    Ink r{l.width_dots, l.height_dots, 0, 0};
    bool any = false;
    for (std::uint64_t y = 0; y < l.height_dots; ++y) {
        for (std::uint64_t x = 0; x < l.width_dots; ++x) {
            if (!dot(l, x, y)) continue;
            any = true;
            r.left = std::min(r.left, x);
            r.top = std::min(r.top, y);
            r.right = std::max(r.right, x + 1);
            r.bottom = std::max(r.bottom, y + 1);
        }
    }
    return any ? r : Ink{};
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace native_raster::test
