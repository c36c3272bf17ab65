/*
 * Checks how environment variables and command-line arguments become Switches. read_switches gets
 * the environment as a lookup function, so the tests hand it a map and never touch the process
 * environment. Flags count by presence, while switches that carry a value go through strict
 * parsers, which either accept the whole text or leave the default in place. Start page names are
 * resolved separately, to a page number and the callback that goes with it.
 */
#include "native/native_runtime/frame/switches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace native_runtime {
namespace {

// The map is moved into the lookup, which therefore outlives the call. A name that is not in the
// map gives nullopt, which differs from a variable set to an empty string.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Switches, WindowLengthsParseStrictlyAndFallBack) {
    struct Case {
        std::optional<std::string> text;
        double expected;
    };
    // The whole text must be one finite decimal number above zero, with at most one leading plus.
    // 1.28e3 is read as 1280, but a space, a unit, a hexadecimal prefix, infinity or NaN gives the
    // fallback 1366.
    const Case cases[] = {
        {"1280", 1280},  {"+1280", 1280},  {"1.28e3", 1280}, {"1024.5", 1024.5},   {" 1280", 1366},
        {"1280 ", 1366}, {"1280px", 1366}, {"", 1366},       {std::nullopt, 1366}, {"++5", 1366},
        {"0", 1366},     {"-800", 1366},   {"inf", 1366},    {"NaN", 1366},        {"0x500", 1366},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_window_length(c.text, 1366), c.expected) << c.text.value_or("<unset>");
    }
}

TEST(Switches, PortsAreDigitsWithAnOptionalPlus) {
    EXPECT_EQ(parse_port("4001"), 4001);
    EXPECT_EQ(parse_port("+4001"), 4001);
    // Zero passes the parser, so the accepted range is 0 to 65535 and 65536 is the first number
    // refused.
    EXPECT_EQ(parse_port("0"), 0);
    EXPECT_EQ(parse_port("65535"), 65535);
    for (const char* bad : {"65536", "4001 ", " 4001", "+", "", "-1", "40a1", "++4001"}) {
        EXPECT_FALSE(parse_port(bad).has_value()) << bad;
    }
}

TEST(Switches, PresenceDecidesWhateverTheValue) {
    // Neither "0" nor an empty value turns a flag off; only leaving the variable unset does.
    const Switches s = read_switches(
        env_of({{"MORVENKAST_NATIVE_WINDOWED", "0"}, {"MORVENKAST_NATIVE_UI_ONLY", ""}}), {});
    EXPECT_TRUE(s.windowed);
    EXPECT_TRUE(s.ui_only);
    EXPECT_FALSE(s.self_test);

    // The self test brings windowed and ui_only with it, though neither was set.
    const Switches self_test = read_switches(env_of({{"MORVENKAST_NATIVE_SELF_TEST", ""}}), {});
    EXPECT_TRUE(self_test.windowed);
    EXPECT_TRUE(self_test.ui_only);

    const Switches args =
        read_switches(env_of({}), {"morvenkast-native", "--native-ui-only", "--live-weight"});
    EXPECT_TRUE(args.ui_only);
    EXPECT_TRUE(args.live_weight);
    // An argument must match the flag exactly; a value attached to it makes it a different
    // argument.
    EXPECT_FALSE(read_switches(env_of({}), {"--native-ui-only=1"}).ui_only);

    // The offline flag is read only with the sidebar test page.
    EXPECT_FALSE(read_switches(env_of({{"MORVENKAST_NATIVE_SIDEBAR_INFO_OFFLINE", "1"}}), {})
                     .sidebar_info_offline);
}

// The bytes FF and C0 never occur in valid UTF-8. The whole value is dropped, so the width is 1366
// and not the 12 that precedes the bad byte.
TEST(Switches, ValueSwitchesThatAreNotUtf8CountAsUnset) {
    const Switches s = read_switches(env_of({{"MORVENKAST_NATIVE_START_PAGE", "queue\xff"},
                                             {"MORVENKAST_NATIVE_WINDOW_WIDTH", "12\xc0"}}),
                                     {});
    EXPECT_FALSE(s.start_page.has_value());
    EXPECT_EQ(s.window.width, 1366);
}

TEST(Switches, ScaleOverrideIsTcpOnlyWithAHostAndAValidPort) {
    // The port goes through the same parsing as above: "+4001" arrives as the number 4001, not as
    // text.
    const Switches tcp = read_switches(
        env_of({{"MORVENKAST_SCALE_HOST", "127.0.0.1"}, {"MORVENKAST_SCALE_PORT", "+4001"}}), {});
    EXPECT_EQ(tcp.scale_override, (nlohmann::json{{"type", "tcp"},
                                                  {"host", "127.0.0.1"},
                                                  {"port", 4001},
                                                  {"protocolId", "generic"},
                                                  {"pollingInterval", 120},
                                                  {"stabilityCount", 4}}));
    // A host whose port is malformed or missing still overrides the scale, but with the simulator.
    for (const auto& port : {std::optional<std::string>("4001 "), std::optional<std::string>()}) {
        std::map<std::string, std::string> values{{"MORVENKAST_SCALE_HOST", "127.0.0.1"}};
        if (port) values["MORVENKAST_SCALE_PORT"] = *port;
        EXPECT_EQ(read_switches(env_of(values), {}).scale_override["type"], "simulator");
    }
    // With neither variable set there is no override, and null tells that apart from a chosen
    // simulator.
    EXPECT_TRUE(read_switches(env_of({}), {}).scale_override.is_null());
}

TEST(Switches, StartPagesAreExactAndCaseSensitive) {
    struct Case {
        const char* value;
        int page;
        std::u16string_view callback;
    };
    const Case cases[] = {
        {"queue", 1, u"read_local_queue"},          {"diagnostics", 2, u"poll_devices"},
        {"settings", 3, u"reset_printer_settings"}, {"scale-settings", 4, u"reset_scale_settings"},
        {"fixed-weight", 5, u"load_fixed_weight"},  {"print-jobs", 6, u"read_server_jobs"},
        {"products", 7, u"read_catalog"},           {"server", 8, u"check_server"},
        {"maintenance", 9, u"check_update"},
    };
    for (const auto& c : cases) {
        auto page = start_page_for(c.value);
        ASSERT_TRUE(page.has_value()) << c.value;
        EXPECT_EQ(page->page, c.page);
        EXPECT_EQ(std::u16string_view(page->callback), c.callback);
    }
    // Another case, a trailing space and an empty text are refused, and weighing is not a start
    // page name either.
    for (const char* other : {"Queue", "queue ", "", "weighing"}) {
        EXPECT_FALSE(start_page_for(other).has_value()) << other;
    }
}

}  // namespace
}  // namespace native_runtime
