#include "core/processor/unified_format.h"
#include "core/processor/json_value.h"

#include <gtest/gtest.h>

namespace {

using json::Json;
using sqlite::Value;

TEST(UnifiedFormat, VersionTriplesReadLikeTheServerWritesThem) {
    struct Case {
        const char* text;
        std::array<std::int32_t, 3> expected;
    } cases[] = {
        {"2.0.4", {2, 0, 4}},      {"v2.0.4", {2, 0, 4}},  {"vv1.2.3", {1, 2, 3}},
        {"2.0.4-beta", {2, 0, 4}}, {"2.0.4+7", {2, 0, 4}}, {"2.0", {2, 0, 0}},
        {"2.1", {2, 1, 0}},        {"", {0, 0, 0}},        {"x.1.2", {0, 1, 2}},
        {"1.-2.3", {1, -2, 3}},    {"1.2.3.9", {1, 2, 3}}, {"V2.0.4", {0, 0, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processor::parse_version_triple(c.text), c.expected) << c.text;
    }
}

TEST(UnifiedFormat, HostOfServerUrl) {
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://10.0.0.5:8000/api/v1", "10.0.0.5"},
        {"https://[fe80::1]:9000/x", "fe80::1"},
        {"10.0.0.5", "10.0.0.5"},
        {"HTTP://10.0.0.5", "HTTP"},
        {" server.local :8000", "server.local"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(processor::host_from_server_url(c.url), c.host) << c.url;
}

TEST(UnifiedFormat, StationIntegersAndNumberTexts) {
    struct Case {
        Json value;
        std::optional<std::int64_t> number;
    } cases[] = {
        {7, 7},
        {"7", 7},
        {" 07 ", 7},
        {-5, -5},
        {123, 123},
        {7.0, std::nullopt},
        {"+7", std::nullopt},
        {"-7", std::nullopt},
        {"", std::nullopt},
        {"7 1", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processor::read_integer_value(c.value), c.number) << c.value.dump();
    }
    EXPECT_EQ(processor::station_number_text(7), "07");
    EXPECT_EQ(processor::station_number_text(0), "00");
    EXPECT_EQ(processor::station_number_text(123), "123");
    EXPECT_EQ(processor::station_number_text(-5), "-5");
}

TEST(UnifiedFormat, JsonValuesBecomeColumnValues) {
    struct Case {
        Json value;
        Value expected;
    } cases[] = {
        {true, std::int64_t{1}},
        {false, std::int64_t{0}},
        {-3, std::int64_t{-3}},
        {Json(std::uint64_t{18446744073709551615ULL}), 18446744073709551615.0},
        {2.5, 2.5},
        {"abc", std::string("abc")},
        {Json{{"id", Json{{"id", 4}}}}, std::int64_t{4}},
        {Json{{"name", "x"}}, nullptr},
        {Json::array({1}), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processor::json_value_to_sql(c.value), c.expected) << c.value.dump();
    }
    EXPECT_EQ(processor::structure_text(Json{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
    EXPECT_EQ(processor::structure_text("{\"x\": 1}"), "{\"x\": 1}");
    EXPECT_EQ(processor::structure_text(""), "\"\"");
    EXPECT_EQ(processor::structure_text(nullptr), "null");
}

}  // namespace
