#pragma once
// The line a demonstration label carries in its own layout, so that no label printed while the
// station runs on its sample data is taken for a real one: "DEMO", drawn as one of the label's
// text elements on every print road (the generators' streams, the rasterised label, the page's
// own drawing), where nothing else of the label is.

#include "core/json/strict.h"

#include <string_view>

namespace generator {

// In Latin letters: every printer's own font has them, so the label keeps the road it takes
// outside the mode.
inline constexpr std::string_view kDemoMarkText = "DEMO";
inline constexpr std::string_view kDemoMarkId = "morvenkast-demo-mark";

// The mark's text element for this label document: in the largest place of its canvas that
// none of its elements may draw on (each read as generously as its kind allows, since the
// values it is filled with are not known yet), clear of the label's edges, its four letters
// centred and as large as that place holds, up to a tenth of the label's height. A label
// with no such place at all has it in its top right corner. Null for a document whose canvas
// has no positive width and height: such a document is refused on every road anyway.
json::Json demo_mark_element(const json::Json& document);

// The document with the mark added as its last element; a document that is no object, has no
// element list, already holds the mark or as many elements as a label may have is returned as
// it is (the last is refused on every road).
json::Json with_demo_mark(json::Json document);

}  // namespace generator
