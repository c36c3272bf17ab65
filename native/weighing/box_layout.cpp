#include "native/weighing/box_layout.h"

#include <algorithm>
#include <cmath>

namespace weighing {

namespace {

// Lengths closer than this count as equal, so rounding never keeps the sharing loop alive.
constexpr double kTolerance = 1e-9;

double start_size(const BoxCell& cell) {
    return std::clamp(cell.preferred, cell.minimum, std::max(cell.minimum, cell.maximum));
}

double upper(const BoxCell& cell) {
    return std::max(cell.minimum, cell.maximum);
}

double fixed_length(std::size_t count, BoxSpacing spacing) {
    const double gaps = count > 1 ? static_cast<double>(count - 1) * spacing.spacing : 0.0;
    return gaps + spacing.padding_start + spacing.padding_end;
}

// Shares `remaining` (positive: growth, negative: shrinkage) among the cells that can still
// move that way; cells that reach a bound drop out and the rest is shared again.
void share(std::span<const BoxCell> cells, std::vector<double>& sizes, double remaining) {
    const bool grow = remaining > 0;
    while (std::abs(remaining) > kTolerance) {
        std::vector<std::size_t> movable;
        bool any_stretch = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool can_move = grow ? sizes[i] < upper(cells[i]) - kTolerance
                                       : sizes[i] > cells[i].minimum + kTolerance;
            if (!can_move) continue;
            movable.push_back(i);
            any_stretch = any_stretch || cells[i].stretch > 0;
        }
        double total_weight = 0;
        for (std::size_t i : movable)
            total_weight += any_stretch ? std::max(cells[i].stretch, 0.0) : 1.0;
        if (movable.empty() || total_weight <= 0) return;
        double moved = 0;
        for (std::size_t i : movable) {
            const double weight = any_stretch ? std::max(cells[i].stretch, 0.0) : 1.0;
            const double wanted = sizes[i] + remaining * weight / total_weight;
            const double next = std::clamp(wanted, cells[i].minimum, upper(cells[i]));
            moved += next - sizes[i];
            sizes[i] = next;
        }
        if (std::abs(moved) <= kTolerance) return;
        remaining -= moved;
    }
}

}  // namespace

std::vector<BoxSpan> solve_box(std::span<const BoxCell> cells, double size, BoxSpacing spacing) {
    std::vector<double> sizes;
    sizes.reserve(cells.size());
    for (const BoxCell& cell : cells) sizes.push_back(start_size(cell));
    share(cells, sizes, size - box_preferred(cells, spacing));
    std::vector<BoxSpan> spans;
    spans.reserve(cells.size());
    double position = spacing.padding_start;
    for (double cell_size : sizes) {
        spans.push_back({position, cell_size});
        position += cell_size + spacing.spacing;
    }
    return spans;
}

double box_minimum(std::span<const BoxCell> cells, BoxSpacing spacing) {
    double total = fixed_length(cells.size(), spacing);
    for (const BoxCell& cell : cells) total += cell.minimum;
    return total;
}

double box_preferred(std::span<const BoxCell> cells, BoxSpacing spacing) {
    double total = fixed_length(cells.size(), spacing);
    for (const BoxCell& cell : cells) total += start_size(cell);
    return total;
}

}  // namespace weighing
