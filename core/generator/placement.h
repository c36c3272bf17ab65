#pragma once
// Whether a label element lands on the label at all. A printer drops what lies beyond its
// label without a word, so a template whose barcode sits far off the label would print and be
// recorded without its barcode; every road (the printer-language writers here and the
// station's own rasteriser) asks this one rule before it writes anything.
//
// An element that is partly on the label is kept: the printer clips it as it always did.

#include "core/common/result.h"
#include "core/generator/config.h"

#include <string_view>

namespace generator {

// The element's box in canvas units against a label of `width_dots` x `height_dots`, with
// `scale_x` and `scale_y` dots per canvas unit. A width or height of 0 or less reads as a box
// that runs on to the right or downwards (a single-line text, a table sized by its rows), so
// only its start is compared with the far edge. Size bounds are the callers' own (the
// generators refuse values beyond 100000 canvas units first; the rasteriser clips a giant box
// that reaches the label). Errors: "element <id> geometry is out of bounds" (a value that is
// not finite), "element <id> lies outside the label".
common::Status check_element_placement(std::string_view id, double x, double y, double w, double h,
                                       double scale_x, double scale_y, double width_dots,
                                       double height_dots);

// Every element of a prepared request against its resolved label size; the first element off
// the label gives the error. A label whose size cannot be resolved passes here and is refused
// later with the size message.
common::Status check_elements_on_label(const PreparedGeneration& prepared);

}  // namespace generator
