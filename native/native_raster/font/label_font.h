#pragma once
// The label faces: the six TrueType fonts compiled into the program, shaped with HarfBuzz and
// drawn from their unhinted outlines by an area-coverage rasteriser of our own, so a label
// looks the same on every station whatever fonts the operating system has.
//
// The faces are built together on the first call of label_fonts() from any thread and are
// read concurrently afterwards without locks: a HarfBuzz font is immutable once made. A face
// whose bytes do not parse is a broken build, so the process stops with a message instead of
// printing labels in a wrong font.

#include "native/native_raster/font/work_budget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace native_raster::font {

// A rectangle of dots, right and bottom exclusive.
struct DotWindow {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// One glyph of a shaped text, all values in font units.
struct ShapedGlyph {
    std::uint32_t id = 0;
    std::int32_t x_advance = 0;
    std::int32_t y_advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    // Byte offset in the shaped text of the first character this glyph stands for.
    std::uint32_t cluster = 0;
};

class LabelFont {
  public:
    // Stops the process with "embedded label OpenType font", "embedded label font units per
    // em" or "embedded label outline font" when the bytes are not a usable face.
    explicit LabelFont(std::span<const std::uint8_t> bytes);
    ~LabelFont();
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    int units_per_em() const { return units_per_em_; }
    // From the horizontal header: ascender positive, descender negative.
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }

    // Shapes with the face's default features; direction, script and language are guessed
    // from the text.
    std::vector<ShapedGlyph> shape(std::string_view text) const;

    // Sum of the horizontal advances of the shaped text, in font units.
    std::int64_t advance_sum(std::string_view text) const;

    // Calls dot(column, row) for every dot inside `window` whose area coverage by the glyph's
    // outline is at least `threshold`. The outline is scaled by (hf, vf) font units to dots,
    // the y axis turned downwards, with the glyph origin at (origin_x, origin_y) in dots.
    // Coverage is computed only where the glyph's box meets the window, one budget unit per
    // dot; a glyph the budget cannot pay for is not drawn.
    void cover_glyph(std::uint32_t glyph, double origin_x, double origin_y, double hf, double vf,
                     float threshold, const DotWindow& window, WorkBudget* budget,
                     const std::function<void(std::int64_t, std::int64_t)>& dot) const;

  private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    int units_per_em_ = 0;
    int ascender_ = 0;
    int descender_ = 0;
};

enum class Face {
    InterRegular,
    InterBold,
    MontserratThin,
    RobotoRegular,
    UbuntuRegular,
    UbuntuBold,
};

// The shared face, building all six on the first call.
const LabelFont& label_font(Face face);

// The embedded bytes of one face.
std::span<const std::uint8_t> embedded_font(Face face);

}  // namespace native_raster::font
