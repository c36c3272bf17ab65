#pragma once
// The line a demonstration label carries in its own layout, so that no label printed while the
// station runs on its sample data is taken for a real one: "DEMO" in the top right corner
// of the label's canvas, on every print road (the generators' streams, the rasterised label, the
// page's own drawing), drawn as one of the label's text elements.

#include "core/json/strict.h"

#include <string_view>

namespace generator {

// In Latin letters: every printer's own font has them, so the label keeps the road it takes
// outside the mode.
inline constexpr std::string_view kDemoMarkText = "DEMO";
inline constexpr std::string_view kDemoMarkId = "morvenkast-demo-mark";

// The mark's text element for a label of this canvas (its "canvas" object): in the right half
// of the canvas at its top, a tenth of the label's height (at least 8 units), its four letters
// fitting that half. Null for a canvas without a positive width and height: such a document is
// refused on every road anyway.
json::Json demo_mark_element(const json::Json& canvas);

// The document with the mark added as its last element; a document that is no object, has no
// element list, already holds the mark or as many elements as a label may have is returned as
// it is (the last is refused on every road).
json::Json with_demo_mark(json::Json document);

}  // namespace generator
