/*
 * Checks how the station's start settings are worked out. start_settings takes JSON that is
 * already parsed together with the command switches, while read_start_settings begins with a
 * folder and also reports the files it found damaged. A value of the wrong kind falls back to a
 * default instead of stopping the start, and a switch wins over what the files say.
 */
#include "native/native_runtime/frame/start_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

using nlohmann::json;

TEST(StartSettings, LanguageIsTakenOnlyWhenItIsExactlyAKnownCode) {
    struct Case {
        json language;
        const char* expected;
    };
    // There is no case folding and no cutting at the region: EN and en-US both end as ru, as does
    // the number 42, which is not a string at all.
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
    // The string "false" is not the boolean false, so printing stays on.
    EXPECT_TRUE(start_settings({{"autoPrintOnStable", "false"}}, json(), Switches{}).auto_print);
    EXPECT_FALSE(start_settings({{"autoPrintOnStable", false}}, json(), Switches{}).auto_print);
}

TEST(StartSettings, ThePackPrinterMustBeActiveAndNameItsConnection) {
    const json ready = {{"packPrinter", {{"active", true}, {"connection", "tcp"}}}};
    EXPECT_TRUE(start_settings(ready, json(), Switches{}).pack_printer_usable);
    // A connection that is empty, blank or absent makes the printer unusable, and so does a
    // printer entry that is a bare string instead of an object. An active of false wins even when
    // a connection is named.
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
    // With the host given by a switch the printer is usable although the settings name none.
    Switches override;
    override.printer_host_override = true;
    EXPECT_TRUE(start_settings(json::object(), json(), override).pack_printer_usable);
}

// A scale file cut short, empty or unreadable starts the station without a scale, never on the
// simulator, and is told as damaged; a missing one is a fresh station's simulator, and in the
// demonstration a damaged one is too. A scale named by a switch reads no file.
TEST(StartSettings, ADamagedScaleFileGivesNoScaleOutsideTheDemonstration) {
    struct Case {
        const char* what;
        const char* bytes;  // none: a folder stands where the file belongs; "-": no file
        bool demo;
        bool no_scale;
        bool damaged;
    };
    const Case cases[] = {
        {"cut short", R"({"type": "serial", "protocolId": "cas", "pa)", false, true, true},
        {"empty", "", false, true, true},
        {"unreadable", nullptr, false, true, true},
        {"of a wrong type", R"({"type": 5})", false, true, true},
        {"missing", "-", false, false, false},
        {"cut short in the demonstration", R"({"type": "se)", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::TempDir dir;
        // A folder under the file's name makes the path exist while its contents cannot be read,
        // which must count as damaged and not as missing.
        if (!c.bytes)
            std::filesystem::create_directory(dir / "scale-config.json");
        else if (std::string_view(c.bytes) != "-")
            support::write_text(dir / "scale-config.json", c.bytes);
        // The demonstration is switched on by this file in the same folder.
        if (c.demo) support::write_text(dir / "demo.flag", "1");
        const Settings s = read_start_settings(dir.path(), Switches{});
        EXPECT_EQ(s.no_scale, c.no_scale);
        // A station without a scale has a null scale document, so no_scale and the null must agree
        // in each case.
        EXPECT_EQ(s.scale.is_null(), c.no_scale) << s.scale.dump();
        // The type is looked up only on a real document: value() throws on a null JSON.
        if (!c.no_scale) {
            EXPECT_EQ(s.scale.value("type", ""), "simulator");
        }
        // Stops the case on a wrong size, since the element below is read by index.
        ASSERT_EQ(s.damaged.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(s.damaged[0].file, "scale-config.json");
        }
    }
    support::TempDir dir;
    // A lone brace would be reported as damaged if it were read; the empty damaged list below
    // shows that the switch kept the file from being opened.
    support::write_text(dir / "scale-config.json", "{");
    Switches named;
    named.scale_override = json{{"type", "tcp"}, {"host", "127.0.0.1"}, {"port", 4001}};
    const Settings s = read_start_settings(dir.path(), named);
    EXPECT_FALSE(s.no_scale);
    EXPECT_EQ(s.scale, named.scale_override);
    EXPECT_TRUE(s.damaged.empty());
}

}  // namespace
}  // namespace native_runtime
