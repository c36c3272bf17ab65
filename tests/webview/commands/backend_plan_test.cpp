// The print route of a label: target, backend, transport, profile, resolution and reasons.

#include "webview/commands/backend_plan.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;

// One row of the table: a printer config and a label document as JSON text, and what planning them
// must give. The JSON is parsed only when the row runs, and `what` goes into each failure message,
// since all rows share one test.
struct Case {
    const char* what;
    const char* config;
    const char* doc;
    // Expected members of the plan (as JSON), or the error text.
    const char* expected;
    // When true, `expected` is the complete error message, compared as plain text and never parsed
    // as JSON.
    bool error = false;
};

// The rows do not depend on each other. A wrong value lets the later rows run, but a plan where an
// error was due, or the reverse, ends the test at that row, because there is nothing left to
// compare.
TEST(BackendPlan, RoutesAndReasons) {
    // Several rows pin which source wins. A missing printTarget lets mediaMode "roll" beat a
    // pallet canvas, but a null printTarget skips mediaMode and gives page-sheet. A widthMm of 0
    // is passed over and widthCm 5 becomes 50.0 mm. A dpi of 203.5 yields to the canvas's 300,
    // while 0 and 70000 are refused. Targets are trimmed and matched in any case, as " Sheet "
    // shows; a detected profile is trimmed too but keeps its case, and a blank one falls back to
    // the protocol's profile.
    const Case cases[] = {
        {"tcp in capitals, empty protocol", R"({"connection":"TCP","protocol":""})",
         R"({"canvas":{}})",
         R"({"printTarget":"label-roll","backend":"zpl-hybrid","transport":"tcp-raw","requestedProtocol":"zpl","effectiveProtocol":"zpl","profileId":"generic-zpl-safe","ready":true,"rasterDpi":203,"pageWidthMm":null,"pageHeightMm":null,"fitMode":"fit-printable","reasons":[]})"},
        {"usb is no route", R"({"connection":"usb","protocol":"zpl"})", R"({"canvas":{}})",
         R"({"backend":"unsupported","transport":"unsupported","effectiveProtocol":"zpl","ready":false,"reasons":["route:unsupported:usb:zpl"]})"},
        {"driver label", R"({"connection":"Windows_Driver","protocol":"image"})",
         R"({"canvas":{}})",
         R"({"backend":"windows-gdi-label","transport":"windows-spooler","effectiveProtocol":"browser","profileId":"windows-driver","ready":true})"},
        {"label printer on the spooler", R"({"connection":"Windows_Driver","protocol":"tspl"})",
         R"({"canvas":{}})",
         R"({"backend":"tspl-hybrid","transport":"windows-spooler","effectiveProtocol":"tspl","ready":true})"},
        {"driver printer of no protocol", R"({"connection":"windows_driver"})", R"({"canvas":{}})",
         R"({"backend":"windows-gdi-label","effectiveProtocol":"browser","ready":true})"},
        {"hyphenated driver on a sheet", R"({"connection":"windows-driver","printTarget":"sheet"})",
         R"({"widthMm":100,"heightMm":150,"canvas":{}})",
         R"({"transport":"unsupported","ready":false,"reasons":["page-sheet:windows-driver-required"]})"},
        {"sbpl over serial", R"({"connection":"serial","protocol":"sbpl"})", R"({"canvas":{}})",
         R"({"backend":"sbpl-raster","profileId":"generic-sbpl-raster","ready":true})"},
        {"browser over tcp", R"({"connection":"tcp","protocol":"browser"})", R"({"canvas":{}})",
         R"({"backend":"unsupported","reasons":["route:unsupported:tcp:browser"]})"},
        {"sheet in mixed case with blanks",
         R"({"connection":"windows_driver","printTarget":" Sheet "})",
         R"({"widthMm":100,"heightMm":150,"canvas":{}})",
         R"({"printTarget":"page-sheet","backend":"windows-gdi-page","effectiveProtocol":"browser","rasterDpi":300,"pageWidthMm":100.0,"pageHeightMm":150.0,"ready":true})"},
        {"600 dpi on a sheet is limited",
         R"({"connection":"windows_driver","printTarget":"page","dpi":600})",
         R"({"widthMm":100,"heightMm":150,"canvas":{}})", R"({"rasterDpi":300})"},
        {"pallet canvas", R"({"connection":"tcp"})", R"({"canvas":{"labelType":"Pallet"}})",
         R"({"printTarget":"page-sheet","reasons":["page-sheet:physical-size-missing","page-sheet:windows-driver-required"],"ready":false})"},
        {"media mode when no target", R"({"connection":"tcp","mediaMode":"roll"})",
         R"({"canvas":{"labelType":"pallet"}})", R"({"printTarget":"label-roll"})"},
        {"null target falls back to the canvas",
         R"({"connection":"tcp","printTarget":null,"mediaMode":"roll"})",
         R"({"canvas":{"labelType":"pallet"}})", R"({"printTarget":"page-sheet"})"},
        {"width from the canvas", R"({"connection":"tcp"})",
         R"({"widthMm":0,"canvas":{"widthCm":5}})", R"({"pageWidthMm":50.0})"},
        {"fractional dpi ignored", R"({"connection":"tcp","dpi":203.5})",
         R"({"canvas":{"dpi":300}})", R"({"rasterDpi":300})"},
        {"fit", R"({"connection":"tcp","pageFit":"ACTUAL-SIZE"})", R"({"canvas":{}})",
         R"({"fitMode":"actual-size"})"},
        {"detected profile keeps its case",
         R"({"connection":"tcp","detectedProfileId":"  Zebra-ZT410 "})", R"({"canvas":{}})",
         R"({"profileId":"Zebra-ZT410"})"},
        {"blank detected profile",
         R"({"connection":"tcp","protocol":"epl","detectedProfileId":"  "})", R"({"canvas":{}})",
         R"({"profileId":"generic-epl-raster"})"},
        {"pallet target", R"({"printTarget":"pallet"})", R"({"canvas":{}})",
         "unsupported print target: pallet", true},
        {"dpi 0", R"({"dpi":0})", R"({"canvas":{}})", "unsupported printer DPI: 0", true},
        {"dpi 70000", R"({"dpi":70000})", R"({"canvas":{}})", "unsupported printer DPI: 70000",
         true},
        {"config", "[]", R"({"canvas":{}})", "printer config must be an object", true},
        {"doc", "{}", "1", "label document must be an object", true},
        {"canvas", "{}", R"({"canvas":[]})", "label document canvas must be an object", true},
    };
    for (const auto& c : cases) {
        // A row with malformed JSON throws here and fails the test, so it cannot pass as an
        // expected error.
        auto plan = commands::plan_backend(Json::parse(c.config), Json::parse(c.doc));
        if (c.error) {
            ASSERT_FALSE(plan) << c.what;
            EXPECT_EQ(plan.error().text, c.expected) << c.what;
            // A refused row has no plan to look into, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(plan) << c.what << ": " << plan.error().text;
        const Json expected = Json::parse(c.expected);
        // Only the members a row names are compared. A row with just rasterDpi says nothing about
        // backend or readiness, so a new member of the plan breaks no row here.
        for (const auto& [key, value] : expected.items()) {
            // Numbers compare by value, so 50 and 50.0 are equal, but arrays compare in order: the
            // pallet row needs the missing size listed before the missing driver.
            EXPECT_EQ(Json((*plan)[key]), value) << c.what << ": " << key;
        }
        // Holds for each successful plan, whatever its route. Comparing the dumped text fixes the
        // order of the four names as well.
        EXPECT_EQ((*plan)["extensionLanguageSlots"].dump(), R"(["epl","cpcl","dpl","sbpl"])");
    }
}

}  // namespace
