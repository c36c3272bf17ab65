#include "core/generator/demo_mark.h"

#include "core/generator/label_doc.h"

#include <algorithm>
#include <string>

namespace generator {

namespace {

double positive(const json::Json& canvas, const char* key) {
    if (!canvas.is_object()) return 0;
    const auto it = canvas.find(key);
    if (it == canvas.end() || !it->is_number()) return 0;
    const double value = it->get<double>();
    return value > 0 ? value : 0;
}

}  // namespace

json::Json demo_mark_element(const json::Json& canvas) {
    const double width = positive(canvas, "width");
    const double height = positive(canvas, "height");
    if (width <= 0 || height <= 0) return nullptr;
    const double line = std::min(height, std::max(8.0, height / 10));
    const double inset = std::min(width, height) / 50;
    const double box = std::max(0.0, width / 2 - inset);
    return {
        {"id", std::string(kDemoMarkId)},
        {"type", "text"},
        {"x", width - inset - box},
        {"y", inset},
        {"w", box},
        {"h", std::min(line, height - inset)},
        {"text", std::string(kDemoMarkText)},
        // Four letters fit the box: about 0.7 of the size each.
        {"fontSize", std::min(line * 0.8, box / 3)},
        {"textAlign", "right"},
    };
}

json::Json with_demo_mark(json::Json document) {
    if (!document.is_object()) return document;
    const auto elements = document.find("elements");
    if (elements == document.end() || !elements->is_array() || elements->size() >= kMaxElements)
        return document;
    for (const auto& element : *elements)
        if (element.is_object() && element.contains("id") && element["id"].is_string() &&
            element["id"].get<std::string>() == kDemoMarkId)
            return document;
    const auto canvas = document.find("canvas");
    json::Json mark = demo_mark_element(canvas == document.end() ? json::Json() : *canvas);
    if (mark.is_null()) return document;
    elements->push_back(std::move(mark));
    return document;
}

}  // namespace generator
