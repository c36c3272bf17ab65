#include "core/generator/demo_mark.h"

#include "core/generator/label_doc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace generator {

namespace {

// The share of the canvas's shorter side the mark keeps from the label's edges (where printers
// clip) and from what the label draws.
constexpr double kEdgeShare = 1.0 / 30;
constexpr double kGapShare = 1.0 / 50;
// The free place is looked for on a grid this many cells along the canvas's longer side.
constexpr int kGridCells = 160;
// "DEMO" set in a box as wide as this many times its font size holds its four letters in every
// road's font (printer fonts run wider than the screen's), centred.
constexpr double kWidthPerSize = 3.6;
constexpr double kSizePerHeight = 0.8;

struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

double number(const json::Json& object, const char* key, double fallback = 0) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : fallback;
}

std::string text(const json::Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A fill that draws nothing: a rectangle of border only.
bool fills(const json::Json& element) {
    const std::string fill = text(element, "fill");
    if (fill.empty()) return false;
    std::string lower;
    for (const char c : fill) lower.push_back(static_cast<char>(std::tolower(c)));
    return lower != "none" && lower != "transparent" && lower != "#fff" && lower != "#ffffff" &&
           lower != "white";
}

// The box turned by `degrees` about its top-left corner, as the roads turn an element, and the
// box itself: either may be how a road reads the angle.
Box turned(const Box& box, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    Box out = box;
    for (const auto& [dx, dy] :
         std::array<std::pair<double, double>, 4>{{{0, 0},
                                                   {box.right - box.left, 0},
                                                   {0, box.bottom - box.top},
                                                   {box.right - box.left, box.bottom - box.top}}}) {
        const double x = box.left + dx * c - dy * s;
        const double y = box.top + dx * s + dy * c;
        out.left = std::min(out.left, x);
        out.right = std::max(out.right, x);
        out.top = std::min(out.top, y);
        out.bottom = std::max(out.bottom, y);
    }
    return out;
}

// Where an element may put ink on a canvas of `width` x `height`, as generously as its kind
// allows, since the filled values are not known yet: a text one line taller than its box and,
// unbounded, to the right edge; a barcode as wide as its value makes it, to the right edge, and
// a two-dimensional one as tall as it is wide; a rectangle of border only as its four sides.
std::vector<Box> ink_boxes(const json::Json& element, double width, double height) {
    if (!element.is_object()) return {};
    const std::string type = text(element, "type");
    const double x = number(element, "x");
    const double y = number(element, "y");
    const double w = number(element, "w");
    const double h = number(element, "h");
    Box box{x, y, w > 0 ? x + w : width, h > 0 ? y + h : height};
    if (type == "text") {
        const double size = number(element, "fontSize", 12);
        const std::string words = text(element, "text");
        const double lines = 1 + static_cast<double>(std::count(words.begin(), words.end(), '\n'));
        box.bottom = std::max(box.bottom, y + size * 1.25 * lines);
    } else if (type == "barcode") {
        const std::string kind = text(element, "barcodeType");
        const bool square =
            kind.find("qr") != std::string::npos || kind.find("matrix") != std::string::npos;
        box.right = width;
        if (square) box.bottom = std::max(box.bottom, y + std::max(w, h));
        // The value beneath the bars.
        const auto shown = element.find("showText");
        if (shown != element.end() && shown->is_boolean() && shown->get<bool>())
            box.bottom += std::max(h * 0.4, height / 20);
    }
    std::vector<Box> out;
    if (type == "rect" && !fills(element)) {
        const double line = std::max(number(element, "borderWidth", 1), 0.5);
        out = {{box.left, box.top, box.right, box.top + line},
               {box.left, box.bottom - line, box.right, box.bottom},
               {box.left, box.top, box.left + line, box.bottom},
               {box.right - line, box.top, box.right, box.bottom}};
    } else {
        out = {box};
    }
    const double degrees = std::fmod(number(element, "rotation"), 360);
    if (degrees != 0) {
        const std::size_t sides = out.size();
        for (std::size_t i = 0; i < sides; ++i) out.push_back(turned(out[i], degrees));
    }
    return out;
}

// The mark's size in a free rectangle of `w` x `h`.
double size_in(double w, double h) {
    return std::min(h * kSizePerHeight, w / kWidthPerSize);
}

// The old place, for a label with no free place at all: the top right corner.
json::Json corner_mark(double width, double height) {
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
        {"fontSize", std::min(line * 0.8, box / 3)},
        {"textAlign", "right"},
    };
}

}  // namespace

json::Json demo_mark_element(const json::Json& document) {
    const json::Json* canvas = nullptr;
    if (document.is_object())
        if (const auto it = document.find("canvas"); it != document.end()) canvas = &*it;
    const double width = canvas ? std::max(number(*canvas, "width"), 0.0) : 0;
    const double height = canvas ? std::max(number(*canvas, "height"), 0.0) : 0;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return nullptr;

    // A grid over the canvas, a cell taken where the label may draw, near an edge or near ink.
    const double cell = std::max(width, height) / kGridCells;
    const int columns = std::max(1, static_cast<int>(std::ceil(width / cell)));
    const int rows = std::max(1, static_cast<int>(std::ceil(height / cell)));
    std::vector<char> taken(static_cast<std::size_t>(columns) * rows, 0);
    // The cell a length falls in (rounded down, or `up`), bounded before it becomes a number
    // of cells: a template may put an element a light year off the label.
    const auto cell_of = [&](double at, bool up, int count) {
        const double index = up ? std::ceil(at / cell) : std::floor(at / cell);
        return static_cast<int>(std::clamp(index, -1.0, static_cast<double>(count)));
    };
    const auto take = [&](const Box& box, double margin) {
        for (const double v : {box.left, box.top, box.right, box.bottom})
            if (!std::isfinite(v)) return;
        const int left = std::max(0, cell_of(box.left - margin, false, columns));
        const int top = std::max(0, cell_of(box.top - margin, false, rows));
        const int right = std::min(columns - 1, cell_of(box.right + margin, true, columns) - 1);
        const int bottom = std::min(rows - 1, cell_of(box.bottom + margin, true, rows) - 1);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                taken[static_cast<std::size_t>(r) * columns + c] = 1;
    };
    const double shorter = std::min(width, height);
    const double edge = std::max(cell, shorter * kEdgeShare);
    take({0, 0, width, edge}, 0);
    take({0, height - edge, width, height}, 0);
    take({0, 0, edge, height}, 0);
    take({width - edge, 0, width, height}, 0);
    const double gap = std::max(cell, shorter * kGapShare);
    if (const auto elements = document.find("elements");
        elements != document.end() && elements->is_array())
        for (const auto& element : *elements)
            for (const Box& box : ink_boxes(element, width, height)) take(box, gap);

    // The free rectangle that holds the largest mark: the largest rectangles of free cells,
    // found row by row over the heights of free cells above each.
    const double largest = height / 10;
    double best = 0;
    Box place;
    std::vector<int> above(static_cast<std::size_t>(columns), 0);
    std::vector<int> stack;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            above[c] = taken[static_cast<std::size_t>(r) * columns + c] ? 0 : above[c] + 1;
        stack.clear();
        for (int c = 0; c <= columns; ++c) {
            const int here = c < columns ? above[c] : 0;
            while (!stack.empty() && above[stack.back()] >= here) {
                const int tall = above[stack.back()];
                stack.pop_back();
                const int from = stack.empty() ? 0 : stack.back() + 1;
                if (tall == 0) continue;
                const double w = (c - from) * cell;
                const double h = tall * cell;
                const double size = std::min(size_in(w, h), largest);
                if (size > best) {
                    best = size;
                    place = {from * cell, (r + 1 - tall) * cell, c * cell, (r + 1) * cell};
                }
            }
            stack.push_back(c);
        }
    }
    if (!(best > 0)) return corner_mark(width, height);

    // Centred in its place, no larger than the mark needs.
    const double box_w = std::min(place.right - place.left, best * kWidthPerSize);
    const double box_h = std::min(place.bottom - place.top, best / kSizePerHeight);
    const double x = (place.left + place.right - box_w) / 2;
    const double y = (place.top + place.bottom - box_h) / 2;
    return {
        {"id", std::string(kDemoMarkId)},
        {"type", "text"},
        {"x", x},
        {"y", y},
        {"w", box_w},
        {"h", box_h},
        {"text", std::string(kDemoMarkText)},
        {"fontSize", best},
        {"textAlign", "center"},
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
    json::Json mark = demo_mark_element(document);
    if (mark.is_null()) return document;
    document["elements"].push_back(std::move(mark));
    return document;
}

}  // namespace generator
