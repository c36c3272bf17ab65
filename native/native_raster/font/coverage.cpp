/*
 * Turns the edges of an outline into signed area shares, one cell per dot, which for_each_covered
 * later sums along each row. Both curve methods step evenly through the curve parameter and hand
 * each piece to line(), the one place that writes cells_. Edges going down the grid add and edges
 * going up subtract, so contours may arrive in any order. The outline must be closed before the
 * sums are read, or a leftover share runs on across the rest of its rows.
 */
#include "native/native_raster/font/coverage.h"

#include <algorithm>
#include <cmath>

namespace native_raster::font {

namespace {

// A curve is cut into pieces no longer than about a third of a dot, which keeps the error of
// the flattened outline far below what the coverage threshold can notice.
int pieces_for(float length) {
    // Takes the length of the control polygon, which is never shorter than the curve: 2 dots give
    // 6 pieces. The lower bound keeps the callers' division by n valid, the upper one caps the
    // work per curve.
    return std::clamp(static_cast<int>(std::ceil(length * 3.0f)), 1, 256);
}

}  // namespace

// stride() reads width_ while cells_ is being built, which works because the class declares width_
// first.
CoverageGrid::CoverageGrid(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(static_cast<std::size_t>(stride()) * height_ + 1, 0.0f) {}

void CoverageGrid::line(float x0, float y0, float x1, float y1) {
    // A level edge encloses no area within a row, and the slope below would divide by zero.
    if (y0 == y1) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    // Rows above the grid are skipped, so x moves on to where the edge crosses row 0.
    if (y0 < 0.0f) x -= y0 * dxdy;
    const int first_row = std::max(0, static_cast<int>(std::floor(y0)));
    const int end_row = std::min(height_, static_cast<int>(std::ceil(y1)));
    const int last_cell = stride() - 1;
    for (int row = first_row; row < end_row; ++row) {
        float* line = cells_.data() + static_cast<std::size_t>(row) * stride();
        const float dy =
            std::min(static_cast<float>(row + 1), y1) - std::max(static_cast<float>(row), y0);
        const float xnext = x + dxdy * dy;
        const float d = dy * dir;
        // An edge left of the grid counts in column 0 and still fills the dots to its right; one
        // beyond the right border lands in the spare cells.
        const float xa = std::clamp(std::min(x, xnext), 0.0f, static_cast<float>(width_));
        const float xb = std::clamp(std::max(x, xnext), 0.0f, static_cast<float>(width_));
        const float xa_floor = std::floor(xa);
        const int ia = static_cast<int>(xa_floor);
        const int ib = static_cast<int>(std::ceil(xb));
        if (ib <= ia + 1) {
            // The edge stays within one column on this row.
            const float xm = 0.5f * (xa + xb) - xa_floor;
            // A full-height edge at x = 0.5 adds 0.5 to column 0 and 0.5 to column 1, so the
            // running sum reads 0.5, then 1 from there on.
            line[std::min(ia, last_cell)] += d - d * xm;
            line[std::min(ia + 1, last_cell)] += d * xm;
        } else {
            // The shares of a slanted edge add up to d. From x = 0.5 to 2.5 over a full row, s is
            // 0.5 and the four cells get 0.0625, 0.4375, 0.4375 and 0.0625.
            const float s = 1.0f / (xb - xa);
            const float fa = xa - xa_floor;
            const float a0 = 0.5f * s * (1.0f - fa) * (1.0f - fa);
            const float fb = xb - static_cast<float>(ib) + 1.0f;
            const float am = 0.5f * s * fb * fb;
            line[ia] += d * a0;
            if (ib == ia + 2) {
                line[ia + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - fa);
                line[ia + 1] += d * (a1 - a0);
                for (int col = ia + 2; col < ib - 1; ++col) line[col] += d * s;
                const float a2 = a1 + static_cast<float>(ib - ia - 3) * s;
                line[ib - 1] += d * (1.0f - a2 - am);
            }
            line[std::min(ib, last_cell)] += d * am;
        }
        x = xnext;
    }
}

void CoverageGrid::quadratic(float x0, float y0, float cx, float cy, float x1, float y1) {
    const int n = pieces_for(std::hypot(cx - x0, cy - y0) + std::hypot(x1 - cx, y1 - cy));
    float px = x0;
    float py = y0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        const float nx = u * u * x0 + 2.0f * u * t * cx + t * t * x1;
        const float ny = u * u * y0 + 2.0f * u * t * cy + t * t * y1;
        // At i = n, u is exactly 0, so the last piece ends on the curve's end point and leaves no
        // gap before the next edge.
        line(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

void CoverageGrid::cubic(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x1,
                         float y1) {
    const int n = pieces_for(std::hypot(c1x - x0, c1y - y0) + std::hypot(c2x - c1x, c2y - c1y) +
                             std::hypot(x1 - c2x, y1 - c2y));
    float px = x0;
    float py = y0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        const float nx =
            u * u * u * x0 + 3.0f * u * u * t * c1x + 3.0f * u * t * t * c2x + t * t * t * x1;
        const float ny =
            u * u * u * y0 + 3.0f * u * u * t * c1y + 3.0f * u * t * t * c2y + t * t * t * y1;
        line(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

}  // namespace native_raster::font
