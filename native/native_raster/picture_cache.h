#pragma once
// The pictures one label has decoded, kept as the one bit per pixel that printing reads
// (black or white), so a template that places the same picture many times decodes it once
// and a kept picture takes an eighth of a byte per pixel, not the decoder's four bytes.
// Lives for one rasterisation; its keys view the label document's own strings.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace native_raster {

struct PictureMask {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t bytes_per_row = 0;
    // Rows from the top down, bit 0x80 >> (x mod 8) of byte x / 8 set for a black pixel.
    std::vector<std::uint8_t> bits;

    bool black(std::int64_t x, std::int64_t y) const {
        return (bits[static_cast<std::uint64_t>(y) * bytes_per_row +
                     static_cast<std::uint64_t>(x) / 8] &
                (0x80u >> (x % 8))) != 0;
    }
};

class PictureCache {
  public:
    const PictureMask* find(std::string_view source) const {
        const auto it = masks_.find(source);
        return it == masks_.end() ? nullptr : it->second.get();
    }
    const PictureMask& add(std::string_view source, PictureMask mask) {
        auto& kept = masks_[source];
        kept = std::make_unique<PictureMask>(std::move(mask));
        return *kept;
    }

  private:
    std::unordered_map<std::string_view, std::unique_ptr<PictureMask>> masks_;
};

}  // namespace native_raster
