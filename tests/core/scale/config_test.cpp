#include "core/scale/config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

json::Json parse(const std::string& text) {
    auto j = json::parse(text);
    EXPECT_TRUE(j) << text;
    return j ? *j : json::Json();
}

TEST(ScaleConfigReader, DefaultsObjectAndArrayForms) {
    auto empty = scale::read_scale_config(parse("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, scale::ScaleConfig{});
    EXPECT_EQ(empty->type, "simulator");
    EXPECT_EQ(empty->polling_interval, 250u);
    EXPECT_EQ(empty->stability_count, 4u);

    auto full = scale::read_scale_config(
        parse(R"({"type":"tcp","protocolId":"cas_simple","host":"192.0.2.5","port":5001,)"
              R"("baudRate":null,"pollingInterval":100,"stabilityCount":6,"extra":true})"));
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(full->host, "192.0.2.5");
    EXPECT_EQ(full->port, 5001);
    EXPECT_FALSE(full->baud_rate);
    EXPECT_EQ(full->stability_count, 6u);

    auto array = scale::read_scale_config(parse(R"(["serial","kern","/dev/ttyUSB0",9600])"));
    ASSERT_TRUE(array) << array.error().text;
    EXPECT_EQ(array->path, "/dev/ttyUSB0");
    EXPECT_EQ(array->baud_rate, 9600u);
    EXPECT_EQ(array->polling_interval, 250u);
}

TEST(ScaleConfigReader, RefusesWrongTypes) {
    const char* bad[] = {
        R"({"port":70000})",
        R"({"port":-1})",
        R"({"baudRate":9600.0})",
        R"({"type":5})",
        R"({"type":null})",
        R"({"pollingInterval":"250"})",
        R"({"stabilityCount":-4})",
        R"([1,2,3,4,5,6,7,8,9])",
        R"("serial")",
        R"({"path":["/dev/ttyS0"]})",
        R"(["tcp","kern",null,null,"h",1.5])",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(scale::read_scale_config(parse(text))) << text;
        auto prepared = scale::prepare_scale_config(parse(text));
        ASSERT_FALSE(prepared);
        EXPECT_TRUE(prepared.error().has_prefix("invalid scale config: ")) << prepared.error().text;
    }
}

TEST(ScaleConfigCheck, RulesInOrderAndClamping) {
    struct Case {
        const char* config;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {R"({"type":"Serial","path":"/dev/ttyS0"})", "unsupported scale connection type: Serial"},
        {R"({"protocolId":"  "})", "scale protocolId must not be empty"},
        {R"({"type":"serial","path":"   "})", "serial scale path must not be empty"},
        {R"({"type":"serial"})", "serial scale path must not be empty"},
        {R"({"type":"tcp","port":5001})", "TCP scale host must not be empty"},
        {R"({"type":"tcp","host":"h","port":0})", "TCP scale port must be in 1..65535"},
        {R"({"type":"tcp","host":"h"})", "TCP scale port must be in 1..65535"},
        {R"({"baudRate":299})", "scale baudRate must be in 300..3000000"},
        {R"({"type":"tcp","host":"h","port":1,"baudRate":3000001})",
         "scale baudRate must be in 300..3000000"},
        {R"({"baudRate":300})", nullptr},
        {R"({"type":"serial","path":"/dev/ttyS0","baudRate":3000000})", nullptr},
    };
    for (const auto& c : cases) {
        auto r = scale::prepare_scale_config(parse(c.config));
        if (c.error) {
            ASSERT_FALSE(r) << c.config;
            EXPECT_EQ(r.error().text, c.error);
        } else {
            EXPECT_TRUE(r) << c.config << ": " << r.error().text;
        }
    }
    struct Clamp {
        std::uint64_t polling, stability, want_polling, want_stability;
    } clamps[] = {{10, 0, 50, 2}, {100000, 100, 60000, 32}, {300, 5, 300, 5}};
    for (const auto& c : clamps) {
        scale::ScaleConfig config;
        config.polling_interval = c.polling;
        config.stability_count = c.stability;
        config.protocol_id = " kern ";
        auto r = scale::check_scale_config(config);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->polling_interval, c.want_polling);
        EXPECT_EQ(r->stability_count, c.want_stability);
        EXPECT_EQ(r->protocol_id, " kern ");  // checked trimmed, stored as given
    }
}

}  // namespace
