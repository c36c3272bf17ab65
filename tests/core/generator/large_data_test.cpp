// A label whose data carries tens of thousands of keys: read where it stands instead of copied,
// indexed for case-blind names only once a name is not found as written, and filled exactly as
// a copied request is.

#include "tests/core/generator/request_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace large_data {
namespace {

using generator_test::label_request;
using generator_test::parse_or_die;

constexpr const char* kConfig = R"({"protocol":"zpl","dpi":203})";

json::Json many_keys() {
    json::Json data = json::Json::object();
    char key[16];
    for (int i = 0; i < 20'000; ++i) {
        // The number is padded to five digits, so i = 42 gives k00042 holding v42; six characters
        // and the terminator fit the 16-byte buffer.
        std::snprintf(key, sizeof key, "k%05d", i);
        data[key] = "v" + std::to_string(i);
    }
    // Two keys apart only in case: a case-blind name takes the one sorting last.
    data["Name"] = "upper";
    // In byte order N stands before n, so this is the key that fills {{NAME}}, which matches
    // neither spelling as written.
    data["name"] = "lower";
    data["Gross"] = "5 kg";
    return data;
}

// The id and text are pasted into the JSON unescaped, so a quote or backslash in either would
// break or change the request.
std::string text_element(const std::string& id, const std::string& text, int y) {
    return R"({"id":")" + id + R"(","type":"text","x":4,"y":)" + std::to_string(y) +
           R"(,"w":200,"h":14,"text":")" + text + "\"}";
}

TEST(LargeLabelData, FilledAsACopiedRequestIsWhateverNamesThePlaceholdersUse) {
    struct Case {
        std::string placeholder;
        std::string filled;  // in the stream
    };
    // The first two names are found as written, with and without blanks inside the braces. NAME
    // and gross are absent in that spelling and need the case-blind lookup, one with two
    // candidates and one with a single candidate. For missing there is no match at all, so its
    // placeholder stays in the text.
    const Case cases[] = {
        {"{{k00042}}", "v42"}, {"{{ k19999 }}", "v19999"},     {"{{NAME}}", "lower"},
        {"{{gross}}", "5 kg"}, {"{{missing}}", "{{missing}}"},
    };
    const json::Json data = many_keys();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placeholder);
        auto request =
            label_request(kConfig, "[" + text_element("t", "Net " + c.placeholder, 10) + "," +
                                       text_element("u", "No placeholder", 40) + "]");
        // Set after parsing, so the large object does not pass through JSON text; until here data
        // is the empty object label_request gives by default.
        request.data = data;

        auto copied = generator::prepare_generation(request.config, request.doc, request.data);
        auto borrowed =
            generator::prepare_generation_borrowing(request.config, request.doc, request.data);
        ASSERT_TRUE(copied) << copied.error().text;
        ASSERT_TRUE(borrowed) << borrowed.error().text;
        // The borrowed form points at request.data, so request must stay alive and in place while
        // the plan below reads it.
        EXPECT_EQ(borrowed->data, &request.data);  // not copied
        EXPECT_NE(copied->data, &request.data);
        EXPECT_EQ(generator::generation_plan_json(generator::plan_generation(*borrowed)),
                  generator::generation_plan_json(generator::plan_generation(*copied)));

        generator::GeneratorState state;
        auto from_view = generator::generate_native_stream(
            state, generator::GenerationPayloadView{&request.config, &request.doc, &request.data});
        auto from_values = generator::generate_native_stream(state, request);
        ASSERT_TRUE(from_view) << from_view.error().text;
        ASSERT_TRUE(from_values) << from_values.error().text;
        EXPECT_EQ(from_view->stream, from_values->stream);
        // Two equal streams could both be filled wrongly, so the expected text is looked for as
        // well.
        EXPECT_NE(from_view->stream.find("Net " + c.filled), std::string::npos)
            << from_view->stream;
    }
}

TEST(LargeLabelData, ViewReadsTheRequestShapesAsTheValuesDo) {
    static const json::Json kNoData;
    struct Case {
        std::string request;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {R"({"config":{},"doc":{},"data":{"a":1}})", ""},
        {R"([{},{},{"a":1}])", ""},
        {R"({"config":{},"doc":{}})", "missing field `data`"},
        {R"({"config":{},"data":{}})", "missing field `doc`"},
        {R"([{},{},{},{}])",
         "invalid length 4, expected GenerationPayload with at most 3 elements"},
        {R"("text")",
         "invalid type: expected GenerationPayload as an object or array, found a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Kept in a named variable because the view points into it until the comparisons below are
        // done.
        const json::Json value = parse_or_die(c.request);
        auto values = generator::parse_generation_payload(value);
        auto view = generator::view_generation_payload(value);
        ASSERT_EQ(values.has_value(), c.error.empty());
        ASSERT_EQ(view.has_value(), c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(values.error().text, c.error);
            EXPECT_EQ(view.error().text, c.error);
            // A refused request leaves neither result a value to dereference.
            continue;
        }
        EXPECT_EQ(*view->config, values->config);
        EXPECT_EQ(*view->doc, values->doc);
        EXPECT_EQ(*view->data, values->data);
    }
    // Left out, the data reads as what the caller names for it.
    auto without =
        generator::view_generation_payload(parse_or_die(R"({"config":{},"doc":{}})"), &kNoData);
    ASSERT_TRUE(without);
    // Compared by address, to show that the fallback itself is handed back. Only data is read from
    // this view: config and doc point into the parsed request, a temporary that ended with the
    // statement above.
    EXPECT_EQ(without->data, &kNoData);
}

}  // namespace
}  // namespace large_data
