#include "native/native_runtime/frame/start_settings.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

using nlohmann::json;

TEST(StartSettings, LanguageIsTakenOnlyWhenItIsExactlyAKnownCode) {
    struct Case {
        json language;
        const char* expected;
    };
    const Case cases[] = {{"en", "en"}, {"de", "de"},    {"uk", "uk"}, {"ru", "ru"},
                          {"EN", "ru"}, {"en-US", "ru"}, {"fr", "ru"}, {42, "ru"}};
    for (const auto& c : cases) {
        const Settings s = start_settings({{"language", c.language}}, json(), Switches{});
        EXPECT_EQ(s.language, QString::fromUtf8(c.expected)) << c.language.dump();
    }
    EXPECT_EQ(start_settings(json::object(), json(), Switches{}).language, QStringLiteral("ru"));
}

TEST(StartSettings, AutomaticPrintingIsOnUnlessTheSettingSaysFalse) {
    EXPECT_TRUE(start_settings(json::object(), json(), Switches{}).auto_print);
    EXPECT_TRUE(start_settings({{"autoPrintOnStable", "false"}}, json(), Switches{}).auto_print);
    EXPECT_FALSE(start_settings({{"autoPrintOnStable", false}}, json(), Switches{}).auto_print);
}

TEST(StartSettings, ThePackPrinterMustBeActiveAndNameItsConnection) {
    const json ready = {{"packPrinter", {{"active", true}, {"connection", "tcp"}}}};
    EXPECT_TRUE(start_settings(ready, json(), Switches{}).pack_printer_usable);
    for (const json& printer :
         {json{{"active", false}, {"connection", "tcp"}},
          json{{"active", true}, {"connection", ""}}, json{{"active", true}}, json("tcp"),
          json{{"active", false}, {"type", "tcp"}}, json{{"connection", " \t"}}}) {
        EXPECT_FALSE(
            start_settings({{"packPrinter", printer}}, json(), Switches{}).pack_printer_usable)
            << printer.dump();
    }
    // Only a boolean false switches a printer off; an older file names the connection "type".
    for (const json& printer :
         {json{{"connection", "tcp"}}, json{{"active", "no"}, {"type", "tcp"}},
          json{{"active", true}, {"connection", 5}, {"type", "serial"}}}) {
        EXPECT_TRUE(
            start_settings({{"packPrinter", printer}}, json(), Switches{}).pack_printer_usable)
            << printer.dump();
    }
    Switches override;
    override.printer_host_override = true;
    EXPECT_TRUE(start_settings(json::object(), json(), override).pack_printer_usable);
}

}  // namespace
}  // namespace native_runtime
