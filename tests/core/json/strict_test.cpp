/*
 * Hands literal texts to the strict JSON parser and checks either the values it returns or its
 * error text, which in the malformed cases ends with a line and column. A refusal is a result that
 * tests false, so the tests assert on the result before they read a value or an error.
 */
#include "core/json/strict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StrictJson, AcceptsDocumentsAndKeepsIntegersApartFromFloats) {
    auto v = json::parse(R"({"a": 5, "b": 5.0, "c": -3, "d": 1e2, "e": 18446744073709551615,
                            "f": "\u00e9\ud83d\ude00", "g": [true, false, null], "h": {}})");
    ASSERT_TRUE(v) << v.error().text;
    EXPECT_TRUE((*v)["a"].is_number_integer());
    EXPECT_TRUE((*v)["b"].is_number_float());
    EXPECT_EQ((*v)["c"].get<int>(), -3);
    EXPECT_TRUE((*v)["d"].is_number_float());
    EXPECT_TRUE((*v)["e"].is_number_unsigned());
    EXPECT_EQ((*v)["f"].get<std::string>(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ((*v)["g"].size(), 3u);
}

TEST(StrictJson, OrderedParseKeepsDocumentKeyOrder) {
    auto v = json::parse_ordered(R"({"zeta": 1, "alpha": 2})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->dump(), R"({"zeta":1,"alpha":2})");
}

TEST(StrictJson, RefusesMalformedInputWithPosition) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Columns count from 1. In the {"b":1,"a":2,"c":3,"b":4} case the brace and the first member
    // fill columns 1 to 7 and the next two members 8 to 19, so the repeated key stands at 20.
    const Case cases[] = {
        {"\xEF\xBB\xBF{}", "byte-order mark is not allowed at line 1 column 1"},
        {"{\"a\": 1,\n \"a\": 2}", "duplicate key \"a\" at line 2 column 2"},
        // Out of order and apart; the repeat is named before its value is read.
        {R"({"b":1,"a":2,"c":3,"b":4})", "duplicate key \"b\" at line 1 column 20"},
        {R"({"a":1,"a":x})", "duplicate key \"a\" at line 1 column 8"},
        {"", "unexpected end of input at line 1 column 1"},
        {"{\"a\": 1} x", "unexpected content after the JSON value at line 1 column 10"},
        {"[1,]", "unexpected character ']' at line 1 column 4"},
        {"01", "leading zero in number at line 1 column 2"},
        {"\"\xC3\x28\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\\ud800\"", "lone surrogate in \\u escape at line 1 column 2"},
        {"\"a\nb\"", "control character in string at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 1"},
        {"{'a': 1}", "expected a string key at line 1 column 2"},
        {"NaN", "unexpected character 'N' at line 1 column 1"},
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.input);
        ASSERT_FALSE(v) << c.input;
        EXPECT_EQ(v.error().text, c.expected) << c.input;
    }
}

TEST(StrictJson, DuplicateKeysAreFoundInNestedObjectsButNotAcrossSiblings) {
    EXPECT_TRUE(json::parse(R"([{"a":1},{"a":2}])"));
    EXPECT_FALSE(json::parse(R"({"x":{"a":1,"a":2}})"));
}

TEST(StrictJson, DeepNestingIsRefusedWithoutCrashing) {
    // The brackets are never closed, so the depth limit has to stop the parser before it meets the
    // end of the input or runs out of stack.
    std::string deep(100000, '[');
    auto v = json::parse(deep);
    ASSERT_FALSE(v);
    EXPECT_TRUE(v.error().text.starts_with("nesting too deep")) << v.error().text;
}

}  // namespace
