/*
 * Turns one case of a shared JSON list into a label document with its data, and checks the words
 * it is refused with. A caller reads the list with load_cases, hands a case to label_of, which
 * joins the results of content_label and case_data, and compares the error text through
 * is_refusal. Cases hold counts and sizes, so the long strings, arrays and pictures are generated
 * here.
 */
#pragma once
// The templates of tests/support/refused_labels.json, built as the page's rasteriser test builds
// them from the same cases: the rasteriser's test expects each case's refusal, its benchmark
// times it.

#include "tests/native/native_raster/hostile_templates.h"

#include <cstdlib>
#include <expected>
#include <optional>
#include <regex>

namespace native_raster::refused {

using json::Json;

struct Label {
    Json doc;
    Json data;
};

// The shared cases, or an error naming what could not be read.
inline std::expected<Json, std::string> load_cases() {
    const char* root = std::getenv("MORVENKAST_TEST_SOURCE_DIR");
    if (root == nullptr) return std::unexpected("MORVENKAST_TEST_SOURCE_DIR is not set");
    const std::string path = std::string(root) + "/tests/support/refused_labels.json";
    std::ifstream file(path);
    if (!file) return std::unexpected("cannot read " + path);
    return Json::parse(file)["cases"];
}

// Searching resumes after the text just put in, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: an empty one matches at every position and the loop would not
// end.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// `value` with "{i}" in each of its strings standing for `index`.
inline Json indexed(const Json& value, int index) {
    if (value.is_string()) return replaced(value.get<std::string>(), "{i}", std::to_string(index));
    if (value.is_object()) {
        // Keys are copied as they are and only values are rewritten: with index 3, {"id": "e{i}"}
        // becomes {"id": "e3"}.
        Json out = Json::object();
        for (const auto& [key, member] : value.items()) out[key] = indexed(member, index);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& member : value) out.push_back(indexed(member, index));
        return out;
    }
    return value;
}

// Rows as the page's test makes them: names out of order, so sorting moves them.
inline Json rows(int count) {
    Json items = Json::array();
    // The number in the name is i * 7919 modulo count: for count 10 the rows read 0, 9, 8, 7 and
    // so on, each number once. That holds while count is not a multiple of the prime 7919. The
    // product is taken in 64 bits because it passes a 32-bit int from i = 271182.
    for (int i = 0; i < count; ++i) {
        items.push_back(
            {{"name", "Позиция " + std::to_string(static_cast<std::int64_t>(i) * 7919 % count)},
             {"article", std::to_string(i)},
             {"production_date_batch", "2024-05-" + std::to_string(i % 28 + 1)}});
    }
    return items;
}

// A white picture of the case's size as a PNG file.
inline QByteArray white_png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return hostile::png_bytes(image);
}

// The canvas gets the same numbers as the millimetre size, so one canvas unit is one millimetre.
inline Json mm_label(Json elements, double width_mm = 58, double height_mm = 40) {
    return {{"widthMm", width_mm},
            {"heightMm", height_mm},
            {"canvas", {{"width", width_mm}, {"height", height_mm}}},
            {"elements", std::move(elements)}};
}

inline Json element_label(const Json& c) {
    Json element = c["element"];
    // `times` maps a member of the element to a repeat count: "ab" with 3 becomes "ababab", and 0
    // leaves an empty string. This runs before indexed, so an "{i}" in the piece is filled in
    // every copy.
    if (const auto times = c.find("times"); times != c.end()) {
        for (const auto& [key, count] : times->items()) {
            std::string out;
            const std::string piece = element[key].get<std::string>();
            for (int i = 0; i < count.get<int>(); ++i) out += piece;
            element[key] = std::move(out);
        }
    }
    std::optional<QByteArray> png;
    bool distinct = false;
    if (const auto picture = c.find("picture"); picture != c.end()) {
        png = white_png((*picture)["width"].get<int>(), (*picture)["height"].get<int>());
        distinct = picture->value("distinct", false);
    }
    // Encoded once and reused by the elements, unless `distinct` asks for a PNG tagged with each
    // element's index.
    const std::string shared_png = png ? hostile::base64_of(*png) : std::string();
    Json elements = Json::array();
    for (int i = 0; i < c.value("count", 1); ++i) {
        Json e = indexed(element, i);
        if (png) {
            e["imageData"] = distinct
                                 ? hostile::base64_of(hostile::tagged_png(*png, std::to_string(i)))
                                 : shared_png;
        }
        elements.push_back(std::move(e));
    }
    return c.value("large", false) ? hostile::largest_label(std::move(elements))
                                   : mm_label(std::move(elements));
}

// Generated members replace those of the same name in the case's own `data`. The placeholders of
// content_label name `x`, so `valueChars` sets the length of the value behind them.
inline Json case_data(const Json& c) {
    Json data = c.value("data", Json::object());
    if (c.contains("valueChars")) data["x"] = std::string(c["valueChars"].get<std::size_t>(), 'x');
    if (c.contains("rows")) data["items"] = rows(c["rows"].get<int>());
    if (c.contains("dataKeys")) {
        for (int i = 0; i < c["dataKeys"].get<int>(); ++i) data["key" + std::to_string(i)] = i;
    }
    return data;
}

// The first key found decides, so a case with both `element` and `columns` is built from the
// element. A case with none of the tested keys must hold `code128Digits`, which the last return
// reads without asking.
inline Json content_label(const Json& c) {
    if (c.contains("document")) return c["document"];
    if (c.contains("element")) return element_label(c);
    if (c.contains("jpegScans")) {
        return hostile::largest_label({hostile::covering(
            "image", "scans",
            {{"imageData",
              hostile::base64_of(hostile::progressive_jpeg(2000, c["jpegScans"].get<int>()))}})});
    }
    if (c.contains("columns")) {
        Json columns = Json::array();
        for (int i = 0; i < c["columns"].get<int>(); ++i)
            columns.push_back({{"key", "c" + std::to_string(i)}});
        Json table = {{"type", "table"},
                      {"id", "wide"},
                      {"x", 0},
                      {"y", 0},
                      {"w", 58},
                      {"h", 40},
                      {"columns", std::move(columns)}};
        table.update(c.value("tableOptions", Json::object()));
        return mm_label({std::move(table)});
    }
    if (c.contains("placeholders")) {
        std::string text;
        for (int i = 0; i < c["placeholders"].get<int>(); ++i) text += "{{x}}";
        return mm_label({{{"type", "text"},
                          {"id", "names"},
                          {"x", 0},
                          {"y", 0},
                          {"w", 58},
                          {"h", 40},
                          {"text", std::move(text)}}});
    }
    return mm_label({{{"type", "barcode"},
                      {"id", "long"},
                      {"barcodeType", "code128"},
                      {"x", 0},
                      {"y", 0},
                      {"w", 150},
                      {"h", 30},
                      {"value", std::string(c["code128Digits"].get<std::size_t>(), '7')}}},
                    150, 40);
}

// The label document and data a case names.
inline Label label_of(const Json& c) {
    return {content_label(c), case_data(c)};
}

// Whether `text` is the case's refusal: "{i}" in it stands for any element's index.
inline bool is_refusal(const Json& c, const std::string& text) {
    const std::string expected = c["refusal"].get<std::string>();
    if (expected.find("{i}") == std::string::npos) return text == expected;
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // Escaping comes first and turns "{i}" into "\{i\}", so the escaped form is what gets
    // replaced; in the other order the brackets of [0-9]+ would be escaped too. "e{i} (x)" becomes
    // "e[0-9]+ \(x\)".
    const std::string pattern =
        replaced(std::regex_replace(expected, special, R"(\$&)"), R"(\{i\})", "[0-9]+");
    return std::regex_match(text, std::regex(pattern));
}

}  // namespace native_raster::refused
