/*
 * Feeds JSON texts to parse_device_config and checks either the configuration that comes back or
 * the message of the refusal. Accepted configurations go on to physical_key, whose text decides
 * whether two of them mean one printer, and to the label and JSON forms. The tests share no state;
 * what they pin down together is which texts are trimmed or change case, where defaults appear,
 * and where each length and range ends.
 */
#include "core/printer/model/device_config.h"

#include <gtest/gtest.h>

namespace {

using printer::parse_device_config;
using printer::physical_key;

// The text must be valid JSON, because the value is dereferenced whatever the check says. Inputs
// meant to be refused are therefore still JSON, such as the bare string "tcp", and it is
// parse_device_config that refuses them.
json::Json parse(const char* text) {
    auto j = json::parse(text);
    EXPECT_TRUE(j) << text;
    return *j;
}

TEST(DeviceConfig, NormalisesTextsAndDerivesPhysicalKeys) {
    struct Case {
        const char* json;
        const char* key;
    } cases[] = {
        {R"({"id":"p1","connection":" TCP ","ip":" 10.0.0.5 "})", "tcp:10.0.0.5:9100"},
        {R"({"id":"p1","connection":"tcp","ip":"Printer.LOCAL","port":6101})",
         "tcp:printer.local:6101"},
        {R"({"id":"p1","connection":"serial","serialPort":"com3"})", "serial:COM3:9600"},
        {R"({"id":"p1","connection":"serial","serialPort":"/dev/ttyUSB0","baudRate":115200})",
         "serial:/DEV/TTYUSB0:115200"},
        {R"({"id":"p1","connection":"windows_driver"})", "spooler:<default>"},
        {R"({"id":"p1","connection":"windows_driver","driverName":""})", "spooler:<default>"},
        {R"({"id":"p1","connection":"windows_driver","driverName":"Label Printer 1"})",
         "spooler:label printer 1"},
        {R"(["p1",true,"","tcp","zpl","10.0.0.5",9100])", "tcp:10.0.0.5:9100"},
    };
    for (const auto& c : cases) {
        auto config = parse_device_config(parse(c.json));
        ASSERT_TRUE(config) << c.json << ": " << config.error().text;
        EXPECT_EQ(physical_key(*config), c.key) << c.json;
    }
    // The first row is parsed again to look at the fields behind its key, above all the ones its
    // JSON leaves out.
    auto first = parse_device_config(parse(cases[0].json));
    EXPECT_EQ(first->connection, "tcp");
    EXPECT_EQ(first->ip, "10.0.0.5");
    EXPECT_EQ(first->protocol, "zpl");
    EXPECT_TRUE(first->active);
    EXPECT_EQ(first->name, "");
    // The key of this configuration says 9100, yet the port itself stays absent: the default is
    // applied when the key is derived, not stored in the configuration.
    EXPECT_FALSE(first->port);
}

// Numeric limits are tried one step outside: 0 and 65536 for the port, 299 and 4000001 for the
// baud rate. The row with both an empty id and a tab in its idempotency key shows that the key is
// judged first, since its message is the one returned.
TEST(DeviceConfig, RefusesBadValuesWithTheirRuleMessage) {
    struct Case {
        const char* json;
        const char* error;  // exact text, or prefix when ending in "..."
    } cases[] = {
        {R"({"id":"p1","connection":"tcp","ip":"   "})",
         "TCP printer IP/host must contain 1..253 bytes"},
        {R"({"id":"p1","connection":"tcp"})", "TCP printer IP/host must contain 1..253 bytes"},
        {R"({"id":"p1","connection":"tcp","ip":"h","port":0})",
         "TCP printer port must be in 1..65535"},
        {R"({"id":"p1","connection":"tcp","ip":"h","port":65536})",
         "TCP printer port must be in 1..65535"},
        {R"({"id":"p1","connection":"tcp","ip":"h","port":-1})", "invalid printer config: ..."},
        {R"({"id":"p1","connection":"tcp","ip":"h","tcpJobBoundary":"close"})",
         "TCP job boundary must be stream or eof"},
        {R"({"id":"p1","connection":"serial","serialPort":"COM1","baudRate":299})",
         "serial printer baud rate must be in 300..4000000"},
        {R"({"id":"p1","connection":"serial","serialPort":"COM1","baudRate":4000001})",
         "serial printer baud rate must be in 300..4000000"},
        {R"({"id":"p1","connection":"serial"})", "serial printer port must contain 1..260 bytes"},
        {R"({"id":"","connection":"tcp","ip":"h","jobIdempotencyKey":"a\tb"})",
         "job idempotency key must contain 1..128 printable bytes"},
        {R"({"id":"  ","connection":"tcp","ip":"h"})", "printer id must contain 1..128 bytes"},
        {R"({"id":"p1","connection":"usb"})", "unsupported printer connection: usb"},
        {R"({"connection":"tcp","ip":"h"})", "invalid printer config: missing field `id`"},
        {R"({"id":"p1","connection":"tcp","ip":"h","port":"9100"})", "invalid printer config: ..."},
        {R"("tcp")", "invalid printer config: ..."},
    };
    for (const auto& c : cases) {
        auto config = parse_device_config(parse(c.json));
        ASSERT_FALSE(config) << c.json;
        std::string expected = c.error;
        // The dots are cut off before comparing, so "invalid printer config: ..." asks only for
        // its first 24 characters and leaves the rest of the message open.
        if (expected.ends_with("..."))
            EXPECT_TRUE(config.error().text.starts_with(expected.substr(0, expected.size() - 3)))
                << config.error().text;
        else
            EXPECT_EQ(config.error().text, expected) << c.json;
    }
    // The length limits are tried from both sides on one object: a key of 129 bytes is refused,
    // 128 pass, and with that good key in place a host of 254 bytes is refused for its own length.
    const std::string long_key(129, 'k');
    json::Json j = {
        {"id", "p1"}, {"connection", "tcp"}, {"ip", "h"}, {"jobIdempotencyKey", long_key}};
    EXPECT_EQ(parse_device_config(j).error().text,
              "job idempotency key must contain 1..128 printable bytes");
    j["jobIdempotencyKey"] = std::string(128, 'k');
    EXPECT_TRUE(parse_device_config(j));
    j["ip"] = std::string(254, 'h');
    EXPECT_EQ(parse_device_config(j).error().text, "TCP printer IP/host must contain 1..253 bytes");
}

// A blank optional text counts as not given, whereas a blank required one, such as the TCP host,
// is refused.
TEST(DeviceConfig, BlankOptionalTextsBecomeAbsentAndBoundaryIsLowerCased) {
    auto c = parse_device_config(parse(
        R"({"id":"p1","connection":"tcp","ip":"h","tcpJobBoundary":"  ","jobIdempotencyKey":"  "})"));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->tcp_job_boundary);
    EXPECT_FALSE(c->job_idempotency_key);
    c = parse_device_config(
        parse(R"({"id":"p1","connection":"tcp","ip":"h","tcpJobBoundary":"EOF"})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tcp_job_boundary, "eof");
}

// Both hosts become prn-1, and the port missing from the first equals the 9100 written in the
// second, so both keys are tcp:prn-1:9100. The label is the name, or the id when no name was
// given.
TEST(DeviceConfig, ConfigsThatDifferOnlyInNameIdOrCaseShareOnePrinter) {
    auto a =
        parse_device_config(parse(R"({"id":"a","name":"Pack","connection":"tcp","ip":"PRN-1"})"));
    auto b =
        parse_device_config(parse(R"({"id":"b","connection":"tcp","ip":" prn-1 ","port":9100})"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(physical_key(*a), physical_key(*b));
    EXPECT_EQ(printer::printer_label(*a), "Pack");
    EXPECT_EQ(printer::printer_label(*b), "b");
}

// The text is compared whole, so the order of the keys counts too. Absent values are written as
// null, the baud rate included, although the physical key would use 9600.
TEST(DeviceConfig, JsonFormRoundTripsWithAllTwelveKeysInOrder) {
    auto c = parse_device_config(parse(R"({"id":"p1","connection":"serial","serialPort":"COM2"})"));
    ASSERT_TRUE(c);
    const auto j = printer::device_config_to_json(*c);
    EXPECT_EQ(
        j.dump(),
        R"({"id":"p1","active":true,"name":"","connection":"serial","protocol":"zpl","ip":null,)"
        R"("port":null,"tcpJobBoundary":null,"serialPort":"COM2","baudRate":null,)"
        R"("driverName":null,"jobIdempotencyKey":null})");
    // Reading the text back must treat null like a missing key, or the second configuration would
    // differ from the first.
    auto back = parse_device_config(*json::parse(j.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *c);
}

}  // namespace
