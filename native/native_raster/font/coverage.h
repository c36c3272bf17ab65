#pragma once
// Area coverage of a closed outline over a grid of dots: every edge adds its signed area to
// the dots it crosses and a running sum along each row gives the covered share of every dot
// (overlapping contours of one direction add up). Curves are flattened into short lines
// first. No hinting, no grid fitting: the same outline gives the same dots on every machine.

#include <cstdint>
#include <vector>

namespace native_raster::font {

class CoverageGrid {
  public:
    CoverageGrid(int width, int height);

    // Coordinates in dots relative to the grid's top-left corner.
    void line(float x0, float y0, float x1, float y1);
    void quadratic(float x0, float y0, float cx, float cy, float x1, float y1);
    void cubic(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x1, float y1);

    // Calls dot(column, row) for every dot whose coverage is at least `threshold`.
    template <class Fn>
    void for_each_covered(float threshold, Fn&& dot) const {
        float sum = 0.0f;
        for (int row = 0; row < height_; ++row) {
            for (int col = 0; col < width_; ++col) {
                sum += cells_[static_cast<std::size_t>(row) * stride() + col];
                const float cover = sum < 0.0f ? -sum : sum;
                if (cover >= threshold) dot(col, row);
            }
            // What is left past the last column belongs to this row only.
            for (int col = width_; col < stride(); ++col) {
                sum += cells_[static_cast<std::size_t>(row) * stride() + col];
            }
            sum = 0.0f;
        }
    }

  private:
    int stride() const { return width_ + 2; }

    int width_;
    int height_;
    std::vector<float> cells_;
};

}  // namespace native_raster::font
