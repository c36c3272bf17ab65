/*
 * Covers label documents from parsing to the edits made before printing. Parsing checks the shape
 * and the types, and a separate bounds check then limits counts, lengths and geometry, so a
 * document may parse and still be refused. Placeholder filling and the demonstration mark are
 * tested on JSON values directly. Many inputs sit exactly on a limit or one step beyond it, which
 * fixes whether each limit is inclusive.
 */
#include "core/generator/label_doc.h"
#include "core/generator/config.h"
#include "core/generator/demo_mark.h"
#include "core/generator/placeholders.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace {

using generator_test::parse_or_die;

// Builds one text element. std::to_string writes six decimals, enough to carry the half unit used
// in the bounds tests. The id is inserted without escaping, so it must not contain quotes or
// backslashes.
std::string element_json(const std::string& id, double x = 0) {
    return R"({"id":")" + id + R"(","type":"text","x":)" + std::to_string(x) +
           R"(,"y":0,"w":10,"h":10})";
}

// Wraps elements already joined by commas; an empty string gives a valid empty array.
std::string doc_json(const std::string& elements, double width = 100) {
    return R"({"canvas":{"width":)" + std::to_string(width) + R"(,"height":50},"elements":[)" +
           elements + "]}";
}

TEST(LabelDoc, ReadsObjectAndArrayFormsAndKeepsDefaults) {
    // The second element uses the array form, where null holds the place of a field that is not
    // given. The value 700 at index 10 is fontWeight and 21 at index 18 is barcodeType, so
    // inserting a field in the middle would shift all the later ones.
    auto doc = generator::parse_label_doc(parse_or_die(
        R"({"canvas":{"width":400,"height":240,"dpi":null,"extra":1},"elements":[
            {"id":"t","type":"text","x":-5,"y":2,"w":0,"h":12,"text":"Hi","renderOnly":true},
            ["b","barcode",1,2,3,4,90,null,null,null,700,null,null,null,null,null,null,null,
             21,"123",true,null,3]]})"));
    ASSERT_TRUE(doc) << doc.error().text;
    EXPECT_EQ(doc->canvas.width, 400);
    EXPECT_FALSE(doc->canvas.dpi);
    EXPECT_FALSE(doc->widthMm);
    ASSERT_EQ(doc->elements.size(), 2u);
    const auto& t = doc->elements[0];
    EXPECT_EQ(t.x, -5);
    // A missing showText reads as false, whereas an explicit null is refused in the next test.
    EXPECT_FALSE(t.showText);
    EXPECT_TRUE(t.fontWeight.is_null());
    // This element has only text, so that becomes the barcode content.
    EXPECT_EQ(t.barcode_content(), "Hi");
    const auto& b = doc->elements[1];
    EXPECT_EQ(b.rotation, 90);
    EXPECT_EQ(b.fontWeight, 700);
    EXPECT_EQ(b.barcodeType, 21);
    EXPECT_TRUE(b.showText);
    EXPECT_EQ(b.moduleWidth, 3);
    EXPECT_EQ(b.barcode_content(), "123");
}

TEST(LabelDoc, RefusesBrokenDocumentsNamingTheKey) {
    struct Case {
        std::string json;
        std::string error;
    };
    // Errors inside the canvas or an element carry a path such as "elements[0]: ", while those at
    // the top level have none. The array form may leave out trailing fields but not add any, so
    // five entries are too many.
    const Case cases[] = {
        {R"({"elements":[]})", "missing field `canvas`"},
        {R"({"canvas":{"width":1,"height":1}})", "missing field `elements`"},
        {R"({"canvas":{"width":"1","height":1},"elements":[]})",
         "canvas: invalid type for `width`: expected a number, found a string"},
        {R"({"canvas":{"width":1,"height":1},"elements":{}})",
         "invalid type for `elements`: expected an array, found an object"},
        {R"({"canvas":{"width":1,"height":1},"elements":[{"id":"a","type":"text","x":0,"y":0,"w":1}]})",
         "elements[0]: missing field `h`"},
        {R"({"canvas":{"width":1,"height":1},"elements":[{"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"showText":null}]})",
         "elements[0]: invalid type for `showText`: expected a boolean, found null"},
        {R"({"canvas":{"width":1,"height":1},"elements":[{"id":"a","type":"text","x":0,"y":0,"w":1,"h":1,"text":5}]})",
         "elements[0]: invalid type for `text`: expected a string, found an integer"},
        {R"("label")", "invalid type: expected LabelDoc as an object or array, found a string"},
        {R"([{"width":1,"height":1},null,null,[],5])",
         "invalid length 5, expected LabelDoc with at most 4 elements"},
    };
    for (const auto& c : cases) {
        auto doc = generator::parse_label_doc(parse_or_die(c.json));
        ASSERT_FALSE(doc) << c.json;
        EXPECT_EQ(doc.error().text, c.error) << c.json;
    }
}

TEST(LabelDoc, BoundsCheckStopsAtFirstViolation) {
    std::string many;
    // Makes 1025 elements, one more than allowed.
    for (int i = 0; i < 1025; ++i) many += (i ? "," : "") + element_json("e" + std::to_string(i));
    // Cuts at the last ",{", which starts the final element, and so leaves exactly 1024. No
    // element contains that sequence itself.
    std::string exactly_1024 = many.substr(0, many.rfind(",{"));
    struct Case {
        std::string doc;
        std::string error;  // empty: passes
    };
    // The upper limits are inclusive: a canvas of 100000, an id of 256 bytes and a text of 1048576
    // bytes pass, and the next step fails. Coordinates may be negative down to -100000, but a
    // canvas of 0 is refused. The text limit applies to both "text" and "value".
    const Case cases[] = {
        {doc_json(exactly_1024), ""},
        // The element count is checked before the canvas.
        {doc_json(many, 0), "label has more than 1024 elements"},
        {doc_json("", 0), "canvas width/height must be finite and within 0..100000"},
        {doc_json("", 100000), ""},
        {doc_json("", 100000.5), "canvas width/height must be finite and within 0..100000"},
        {doc_json(element_json("a", -100000)), ""},
        {doc_json(element_json("a", -100000.5)), "element a geometry is out of bounds"},
        {doc_json(element_json(std::string(256, 'i'))), ""},
        {doc_json(element_json(std::string(257, 'i'))), "label element id/type exceeds bounds"},
        {doc_json(R"({"id":"a","type":")" + std::string(33, 't') + R"(","x":0,"y":0,"w":1,"h":1})"),
         "label element id/type exceeds bounds"},
        {doc_json(R"({"id":"big","type":"text","x":0,"y":0,"w":1,"h":1,"value":")" +
                  std::string(1048577, 'v') + R"("})"),
         "element big text exceeds 1 MiB"},
        {doc_json(R"({"id":"ok","type":"text","x":0,"y":0,"w":1,"h":1,"text":")" +
                  std::string(1048576, 'v') + R"("})"),
         ""},
    };
    for (const auto& c : cases) {
        auto doc = generator::parse_label_doc(parse_or_die(c.doc));
        // Every document here must parse, including the faulty ones; the limits belong to the
        // check that follows.
        ASSERT_TRUE(doc) << doc.error().text;
        auto st = generator::validate_label_bounds(*doc);
        if (c.error.empty()) {
            EXPECT_TRUE(st) << st.error().text;
        } else {
            ASSERT_FALSE(st) << c.error;
            EXPECT_EQ(st.error().text, c.error);
        }
    }
}

TEST(Placeholders, FillsExactThenCaseInsensitiveAndLeavesUnknownAsTheyAre) {
    struct Case {
        std::string data;
        std::string text;
        std::string expected;
    };
    // An exact key wins over one that differs in case, and between two such near matches the later
    // one is used, hence "2". Inserted text is not scanned again: {{a}} yields the literal
    // "{{b}}". A name cannot contain braces, so in {{{a}}} only the inner pair matches and the
    // outer braces remain.
    const Case cases[] = {
        {R"({"batch":"A7","Weight":1.25})", "Lot {{ batch }} / {{weight}} kg / {{ expiry }}",
         "Lot A7 / 1.25 kg / {{ expiry }}"},
        {R"({"batch":"X"})", "{{ Batch }}", "X"},
        {R"({"Batch":"Y","batch":"X"})", "{{ Batch }}", "Y"},
        {R"({"BATCH":1,"Batch":2})", "{{batch}}", "2"},
        {R"({"x":"1"})", "{{}} {{ {x} }} {x}", "{{}} {{ {x} }} {x}"},
        {R"({"a":[1,"a",null],"o":{"k":1},"n":null,"t":true,"f":false,"i":-3,"d":0.1})",
         "{{a}}|{{o}}|{{n}}|{{t}}|{{f}}|{{i}}|{{d}}",
         "1,a,null|[object Object]|null|true|false|-3|0.1"},
        // Unicode white space around the name is trimmed; the name itself keeps its bytes.
        {R"({"имя":"Ок"})", "{{\u00a0имя\u3000}}!", "Ок!"},
        {R"({"a":"{{b}}","b":"no"})", "{{a}}{{b}}", "{{b}}no"},
        {R"({"a":"x"})", "{{{a}}}", "{x}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generator::fill_placeholders(c.text, parse_or_die(c.data)), c.expected) << c.text;
    }
    // A short text repeating a long value stops just past the largest print job.
    std::string many;
    // 40000 placeholders of 1000 bytes would come to 40 million bytes, well beyond the 16777216
    // allowed for a job.
    for (int i = 0; i < 40000; ++i) many += "{{v}}";
    const std::string filled =
        generator::fill_placeholders(many, json::Json{{"v", std::string(1000, 'v')}});
    EXPECT_GT(filled.size(), generator::kMaxGeneratedBytes);
    // The overshoot is at most one value, so filling must stop as soon as the limit is passed and
    // not after the whole text has been expanded.
    EXPECT_LE(filled.size(), generator::kMaxGeneratedBytes + 1000);
}

// A demonstration label's mark is one more text element of the label, within its canvas, added
// once; a document it cannot be added to is left as it is, for every road to judge as before.
TEST(LabelDoc, TheDemonstrationMarkIsATextWithinTheLabelAddedOnce) {
    // A small label, a large one and a narrow tall one, because the mark has to fit in the width
    // as well as in the height.
    for (const auto& [width, height] : {std::pair{58.0, 40.0}, {464.0, 320.0}, {20.0, 200.0}}) {
        const json::Json doc = {{"canvas", {{"width", width}, {"height", height}}},
                                {"elements", json::Json::array()}};
        const json::Json marked = generator::with_demo_mark(doc);
        ASSERT_EQ(marked["elements"].size(), 1u) << width;
        // Marking a marked document must change nothing, so a label that passes through twice
        // carries one mark.
        EXPECT_EQ(generator::with_demo_mark(marked), marked) << "added twice";
        // Reading the result back through the parser shows that the added element has all the
        // fields a label element requires.
        auto read = generator::parse_label_doc(marked);
        ASSERT_TRUE(read) << read.error().text;
        const auto& e = read->elements.at(0);
        EXPECT_EQ(e.type, "text");
        EXPECT_EQ(e.text, std::string(generator::kDemoMarkText));
        EXPECT_GE(e.x, 0);
        EXPECT_GE(e.y, 0);
        EXPECT_LE(e.x + e.w, width);
        EXPECT_LE(e.y + e.h, height);
        // A missing font size becomes 0 here and fails the check.
        EXPECT_GT(e.fontSize.value_or(0), 0);
    }
    // Whatever a template's elements hold, the mark stays a text on the label: elements far off
    // the label, giant, turned by any angle, or as many as a label may have.
    json::Json hostile = {{"canvas", {{"width", 58}, {"height", 40}}},
                          {"elements", json::Json::array()}};
    for (const auto& [x, w, rotation] : {std::tuple{1e300, 54.0, 0.0},
                                         {-1e300, 1e300, 0.0},
                                         {2.0, 1e300, 1e300},
                                         {2.0, 54.0, 45.0},
                                         {-5.0, -5.0, -90.0}})
        hostile["elements"].push_back({{"id", "t"},
                                       {"type", "text"},
                                       {"x", x},
                                       {"y", 2},
                                       {"w", w},
                                       {"h", 6},
                                       {"rotation", rotation},
                                       {"text", "x"}});
    // Fills up to one element short of the maximum, so the mark takes the last free place and the
    // total is exactly kMaxElements.
    for (std::size_t i = hostile["elements"].size(); i + 1 < generator::kMaxElements; ++i)
        hostile["elements"].push_back({{"id", "b"},
                                       {"type", "barcode"},
                                       {"x", 1e9},
                                       {"y", 1e9},
                                       {"w", 1e9},
                                       {"h", 1e9},
                                       {"barcodeType", "qr"}});
    const json::Json marked = generator::with_demo_mark(hostile);
    ASSERT_EQ(marked["elements"].size(), generator::kMaxElements);
    // The mark is appended after the template's own elements.
    const auto& mark = marked["elements"].back();
    EXPECT_EQ(mark["text"], std::string(generator::kDemoMarkText));
    // Arithmetic on values such as 1e300 can overflow to infinity. The font size has no other
    // check here, so this is what guards it.
    for (const char* key : {"x", "y", "w", "h", "fontSize"})
        EXPECT_TRUE(std::isfinite(mark[key].get<double>())) << key;
    EXPECT_GE(mark["x"].get<double>(), 0);
    EXPECT_LE(mark["x"].get<double>() + mark["w"].get<double>(), 58);
    EXPECT_LE(mark["y"].get<double>() + mark["h"].get<double>(), 40);

    json::Json full = {{"canvas", {{"width", 58}, {"height", 40}}},
                       {"elements", json::Json::array()}};
    // With the maximum already reached there is no place left, so this document must stay
    // unmarked.
    for (std::size_t i = 0; i < generator::kMaxElements; ++i)
        full["elements"].push_back({{"type", "rect"}});
    // The four documents that cannot take a mark: an array instead of an object, a canvas of zero
    // width, one without elements, and the full one. Each must come back equal to its input, with
    // no error of its own.
    for (const json::Json& kept :
         {json::Json::array(),
          json::Json{{"canvas", {{"width", 0}, {"height", 40}}}, {"elements", json::Json::array()}},
          json::Json{{"canvas", {{"width", 58}, {"height", 40}}}}, full})
        EXPECT_EQ(generator::with_demo_mark(kept), kept) << kept.dump().substr(0, 80);
}

}  // namespace
