#include "core/generator/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace generator {

common::Status check_element_placement(std::string_view id, double x, double y, double w, double h,
                                       double scale_x, double scale_y, double width_dots,
                                       double height_dots) {
    for (double v : {x, y, w, h}) {
        if (!std::isfinite(v))
            return common::fail("element " + std::string(id) + " geometry is out of bounds");
    }
    // In whole dots, as both roads place an element: a box that starts on the dot after the
    // last one is as far off the label as one that starts a metre away. The far edges come from
    // x + w, so a giant box that ends just short of the label is still seen to miss it; a
    // comparison with a product that overflowed (NaN) counts as off the label.
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    const double left = std::round(x * scale_x);
    const double top = std::round(y * scale_y);
    const double right = w > 0 ? std::max(std::round((x + w) * scale_x), left + 1) : kOpen;
    const double bottom = h > 0 ? std::max(std::round((y + h) * scale_y), top + 1) : kOpen;
    if (!(left < width_dots) || !(top < height_dots) || !(right > 0) || !(bottom > 0)) {
        return common::fail("element " + std::string(id) + " lies outside the label");
    }
    return common::ok();
}

common::Status check_elements_on_label(const PreparedGeneration& prepared) {
    // A label whose size cannot be resolved is refused further on with its own message.
    auto size = resolve_label_size(prepared);
    if (!size) return common::ok();
    for (const auto& e : prepared.doc.elements) {
        auto placed = check_element_placement(e.id, e.x, e.y, e.w, e.h, size->scaleX, size->scaleY,
                                              static_cast<double>(size->widthDots),
                                              static_cast<double>(size->heightDots));
        if (!placed) return placed;
    }
    return common::ok();
}

}  // namespace generator
