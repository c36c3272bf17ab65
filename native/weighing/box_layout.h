#pragma once
// Lays cells out one after the other along one direction, the way the station's rows of keys
// and tiles need it: each cell starts at its preferred size (kept between its minimum and
// maximum), and the length that is left over, or missing, is shared by stretch factor. Qt 6.4's
// layouts have no stretch factors, so the screens bind their cells' places to this instead.

#include <limits>
#include <span>
#include <vector>

namespace weighing {

inline constexpr double kUnboundedLength = std::numeric_limits<float>::max();

struct BoxCell {
    double minimum = 0;
    double preferred = 0;
    double maximum = kUnboundedLength;
    double stretch = 0;
};

struct BoxSpan {
    double position = 0;
    double size = 0;
};

struct BoxSpacing {
    double spacing = 0;
    double padding_start = 0;
    double padding_end = 0;
};

// Places `cells` in a box `size` long. Spare length goes to the cells that can still grow, in
// proportion to their stretch; a cell with stretch 0 takes none while a growing cell has a
// stretch, and all share equally when none has. A shortfall is taken back by the same rule,
// never below a cell's minimum, so cells may run past the end of a box that is too short.
std::vector<BoxSpan> solve_box(std::span<const BoxCell> cells, double size, BoxSpacing spacing);

// The length the cells need at their minimums and at their start sizes, spacing included.
double box_minimum(std::span<const BoxCell> cells, BoxSpacing spacing);
double box_preferred(std::span<const BoxCell> cells, BoxSpacing spacing);

}  // namespace weighing
