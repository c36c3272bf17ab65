// What a label carries: every element where the printer can put it, barcodes filled from the
// pack they belong to, number widths a label can hold. A label that cannot carry its content
// is refused before anything is recorded or sent.
#include "core/operational/packs.h"
#include "native/native_print/label_data.h"
#include "native/native_print/print_state.h"
#include "native/native_print/render.h"
#include "native/native_raster/raster.h"
#include "tests/native/native_print/print_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace native_print::test {
namespace {

// The tests render labels built in memory or edited in the demo database, then compare the error
// text, the stored rows and the bytes a loopback printer received. Placement cases go through
// print_on_road, which stops at a built delivery request, so they need no database and no printer.
// The LabelContent cases start from the stored label #1: most go through print_pack and read back
// what reached the pack table and the printer, while the demonstration case renders a label of its
// own. The BarcodeValue case calls the composing function directly. Where an error is expected its
// whole text is compared, so a reworded message fails here.
json::Json label_with(const json::Json& element) {
    return {{"widthMm", 58},
            {"heightMm", 40},
            {"canvas", {{"width", 58}, {"height", 40}}},
            {"elements",
             {{{"id", "name"},
               {"type", "text"},
               {"x", 3},
               {"y", 3},
               {"w", 52},
               {"h", 7},
               {"text", "{{name}}"},
               {"fontSize", 4}},
              element}}};
}

// With the default size the whole element fits the 58 by 40 label while x is 0 to 8 and y is 0 to
// 25. At (4, 20) it ends at 54 and 35. Callers move it from there to cross one edge at a time.
json::Json barcode_at(double x, double y, double w = 50, double h = 15) {
    return {{"id", "bc"},
            {"type", "barcode"},
            {"x", x},
            {"y", y},
            {"w", w},
            {"h", h},
            {"value", "{{barcode}}"},
            {"barcodeType", "code128"}};
}

// Every way a label leaves the native station, plus the station's own rasteriser with the
// printer drawing the barcode (the road that used to send the far-off ^FO).
common::Status print_on_road(const std::string& road, const json::Json& doc) {
    // The name is Cyrillic, so each road has to carry text beyond ASCII as well as the barcode.
    static const json::Json data = {{"name", "Колбаса"}, {"barcode", "460002"}};
    json::Json config = {{"id", "p"},    {"connection", "tcp"}, {"ip", "127.0.0.1"},
                         {"port", 9100}, {"dpi", 300},          {"protocol", road}};
    // "raster-zpl" is a name used by this test only, so the config gets the real protocol "zpl"
    // before rasterising. This branch calls the rasteriser and encoder directly and skips
    // render_label, which for "zpl" would take the printer-language writer instead.
    if (road == "raster-zpl") {
        config["protocol"] = "zpl";
        auto raster = native_raster::rasterize_document({config, doc, data});
        if (!raster) return std::unexpected(raster.error());
        auto bytes = native_raster::encode_portable_raster("zpl", *raster, config);
        if (!bytes) return std::unexpected(bytes.error());
        return common::ok();
    }
    // Declared before the state, so the folder is removed only after the state that uses it is
    // destroyed. Each call gets its own folder, state and generator, so one case leaves nothing
    // behind for the next.
    support::TempDir dir;
    PrintState state(dir.path());
    generator::GeneratorState generator;
    auto rendered = render_label(state, generator, config, doc, data);
    if (!rendered) return std::unexpected(rendered.error());
    // A refusal may come from rendering or from building the request, and both come back as the
    // same kind of error. The function ends here without delivering, so port 9100 in the config
    // needs no listener.
    auto request = build_delivery_request(*rendered, std::nullopt);
    if (!request) return std::unexpected(request.error());
    return common::ok();
}

// Each of the nine elements is tried on each of the eight roads. An element counts as outside when
// no part of it overlaps the label; one that overlaps in part has to print.
TEST(LabelPlacement, ElementOffTheLabelIsRefusedOnEveryRoadAndAPartlyShownOneClipped) {
    const std::string outside = "element bc lies outside the label";
    struct Case {
        const char* name;
        json::Json element;
        std::string error;  // empty: the label prints
        // The printer-language writers refuse anything beyond 100000 canvas units before
        // placing it; empty: as `error`.
        std::string writer_error;
    };
    // It starts exactly at x 58, the label's width, so it touches the edge without covering any of
    // it, and that counts as outside. The id is "bc" like the barcode's, because the expected
    // message names that id.
    const json::Json text_right = {{"id", "bc"}, {"type", "text"}, {"x", 58},    {"y", 10},
                                   {"w", 20},    {"h", 5},         {"text", "X"}};
    // The barcode is 50 wide and 15 high. At x -20 it still covers 0 to 30, and at y 30 it covers
    // 30 to 40, so both print. At x -51 it ends at -1 and at y -16 it ends at -1, so nothing is
    // left to show.
    const Case cases[] = {
        {"on the label", barcode_at(4, 20), "", ""},
        {"partly off the left edge", barcode_at(-20, 20), "", ""},
        {"partly off the bottom", barcode_at(4, 30), "", ""},
        {"right of the label", barcode_at(60, 20), outside, ""},
        {"below the label", barcode_at(4, 41), outside, ""},
        {"left of the label", barcode_at(-51, 20), outside, ""},
        {"above the label", barcode_at(4, -16), outside, ""},
        {"text starting at the right edge", text_right, outside, ""},
        {"at x 1e308", barcode_at(1e308, 20), outside, "element bc geometry is out of bounds"},
    };
    const char* roads[] = {"zpl", "tspl", "epl", "cpcl", "dpl", "sbpl", "image", "raster-zpl"};
    for (const auto& c : cases) {
        // Each name is turned into a std::string so that the comparisons with "zpl" and "tspl"
        // compare text and not pointers.
        for (const std::string road : roads) {
            SCOPED_TRACE(std::string(c.name) + " / " + road);
            // Only "zpl" and "tspl" stop at the writers' own limit. "raster-zpl" is a different
            // string, so at x 1e308 it is expected to give the ordinary outside message, as the
            // other bitmap roads do.
            const bool writer = road == "zpl" || road == "tspl";
            const std::string& error = writer && !c.writer_error.empty() ? c.writer_error : c.error;
            auto printed = print_on_road(road, label_with(c.element));
            if (error.empty()) {
                // The message after << is evaluated only when the check fails, so error() is not
                // read from a successful result.
                EXPECT_TRUE(printed) << printed.error().text;
            } else {
                ASSERT_FALSE(printed);
                EXPECT_EQ(printed.error().text, error);
            }
        }
    }
}

// Works on label #1 in the fixture's database, the template print_pack uses here, so an edit to
// that row takes effect at the next print.
class LabelContent : public PrintFixture {
  protected:
    // The demo pack label with `change` applied.
    void change_pack_label(const std::function<void(json::Json&)>& change) {
        // The stored text is read once and each change is made to a copy of it. Without this the
        // edits would pile up: the barcode moved to 1e308 by the first case would still be there
        // in the number cases and give the wrong error.
        if (original_.is_null()) {
            auto label = rows("SELECT structure FROM labels WHERE id = 1");
            // A failed ASSERT returns from this helper only; the calling test goes on.
            ASSERT_EQ(label.size(), 1u);
            original_ = json::Json::parse(label[0]["structure"].get<std::string>());
        }
        json::Json doc = original_;
        change(doc);
        exec("UPDATE labels SET structure = '" + doc.dump() + "' WHERE id = 1");
    }
    // Returns a reference into the caller's document, so an assignment through it edits the label.
    // An unknown id throws, which ends the test instead of changing nothing without notice.
    static json::Json& element(json::Json& doc, const std::string& id) {
        for (auto& e : doc["elements"])
            if (e["id"] == id) return e;
        throw std::runtime_error("no element " + id);
    }

    // Null until the first change. Each test has its own fixture object, so the copy is not
    // carried over to another test.
    json::Json original_;
};

TEST_F(LabelContent, LabelThatCannotCarryItsContentIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(json::Json&)> change;
        std::string error;
    };
    // Makes demo-weight show the pack number padded to at least `width` characters. The inner
    // lambda copies the width because it is called after this one has returned. The largest width
    // used, 9e18, still fits a signed 64-bit integer, whose limit is about 9.22e18.
    const auto number_width = [](std::int64_t width) {
        return [width](json::Json& doc) {
            auto& text = element(doc, "demo-weight");
            text["text"] = "№ {{pack_number}}";
            text["minLength"] = width;
        };
    };
    // The messages start with the template and the product, then name the element, so an operator
    // can tell which label to correct. The two number cases are refused by the 4096 character
    // bound, whether or not a text of that length could be held in memory.
    const Case cases[] = {
        {"barcode far off the label",
         [](json::Json& doc) { element(doc, "demo-barcode")["x"] = 1e308; },
         "шаблон этикетки #1, товар «Колбаса Докторская»: element demo-barcode geometry is out of "
         "bounds"},
        {"barcode beside the label",
         [](json::Json& doc) { element(doc, "demo-barcode")["x"] = 60; },
         "шаблон этикетки #1, товар «Колбаса Докторская»: element demo-barcode lies outside the "
         "label"},
        {"pack number of 9e18 characters", number_width(9'000'000'000'000'000'000),
         "шаблон этикетки #1, товар «Колбаса Докторская»: element demo-weight: minLength "
         "9000000000000000000 of "
         "pack_number exceeds 4096 characters"},
        {"pack number of 900 million characters", number_width(900'000'000),
         "шаблон этикетки #1, товар «Колбаса Докторская»: element demo-weight: minLength 900000000 "
         "of pack_number "
         "exceeds 4096 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        change_pack_label(c.change);
        auto outcome = print_pack(services_, request(0.5, 2));
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text, c.error);
    }
    // Checked once after the loop, so one row or one byte left by any of the four refusals fails
    // here.
    EXPECT_TRUE(rows("SELECT id FROM pack").empty());
    EXPECT_TRUE(rows("SELECT id FROM printer_delivery_jobs").empty());
    EXPECT_TRUE(printer_.received().empty());

    // A width within the bound still prints.
    change_pack_label(number_width(12));
    auto outcome = print_pack(services_, request(0.5, 2));
    ASSERT_TRUE(outcome) << outcome.error().text;
    // The text is the number 1 padded to 12 digits. A number used up by one of the four refused
    // prints would show here as a higher one.
    EXPECT_EQ(rows("SELECT number FROM pack")[0]["number"], "000000000001");
}

TEST_F(LabelContent, DemoBarcodeCarriesEachPacksWeightAndBothStationsComposeTheSameValue) {
    // The same product row feeds the web payload and the direct call below, so the three values
    // can differ only in how they are composed.
    const json::Json product = rows("SELECT * FROM nomenclature WHERE id = 2")[0];
    auto label = rows("SELECT structure FROM labels WHERE id = 1");
    auto doc = json::Json::parse(label[0]["structure"].get<std::string>());
    auto fields = label_barcode_fields(*services_.station->database(), doc);
    ASSERT_TRUE(fields) << fields.error().text;

    struct Case {
        double gross_kg;
        const char* weight;
        const char* barcode;
    };
    // The loads carry the demo's 15 g tray: the barcodes carry the net weights.
    const Case cases[] = {{0.527, "0.512", "4600020.512"}, {0.745, "0.730", "4600020.730"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        auto printed = print_pack(services_, request(c.gross_kg, 2));
        ASSERT_TRUE(printed) << printed.error().text;
        // The table already holds packs from the earlier pass, so the newest row is the one just
        // printed. It has to be read before record_pack below is called.
        const auto pack = rows("SELECT barcode_value, number FROM pack ORDER BY id DESC")[0];
        EXPECT_EQ(pack["barcode_value"], c.barcode);

        // The web station sends the template text with the pack's values; the back end fills it.
        const json::Json payload = {
            {"number", "W" + pack["number"].get<std::string>()},
            {"box_number", "W1"},
            {"nomenclature_id", 2},
            {"weight_netto", std::stod(c.weight)},
            {"weight_brutto", c.gross_kg},
            {"barcode_value", "460002"},
            {"barcode_spec",
             {{"value", "{{article}}{{weight}}"},
              {"data", {{"article", product["article"]}, {"weight", c.weight}}}}}};
        // The payload's own barcode_value is the bare article 460002, while the expected result
        // includes the weight, so the value filled from barcode_spec has to win. The "W" before
        // the number keeps this pack's number different from the native one.
        auto read = operational::read_record_pack_payload(payload);
        ASSERT_TRUE(read) << read.error().text;
        auto web = operational::record_pack(*services_.station->database(), *read, std::nullopt);
        ASSERT_TRUE(web) << web.error().text;
        EXPECT_EQ(web->barcode_value, pack["barcode_value"]);

        // The native value from the same label data, as the box label and reprint compose it.
        auto data = label_data({.product = product, .net_weight = std::stod(c.weight)});
        ASSERT_TRUE(data);
        EXPECT_EQ(label_barcode_value(*fields, *data, product), c.barcode);
    }
    // Two labels for the two print_pack calls; the web packs are recorded without printing.
    // Searching from ^FD to ^FS matches the whole ZPL field, so extra digits on either side would
    // fail.
    const auto labels = received_labels(printer_, 2);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("^FD4600020.512^FS"), std::string::npos) << labels[0];
    EXPECT_NE(labels[1].find("^FD4600020.730^FS"), std::string::npos) << labels[1];
}

TEST(BarcodeValue, TemplateTextThatFillsToNothingFallsBackToTheProductCode) {
    const json::Json product = {{"article", "460002"}};
    const json::Json data = {{"article", "460002"}, {"weight", "0.512"}, {"zero", "000"}};
    struct Case {
        const char* text;
        const char* expected;
    };
    // Marker names match without regard to case or inner spaces. "000" counts as nothing because
    // it holds only zeros, so the article replaces it. With {{unknown}} the filled text and the
    // fallback are both 460002, so that row shows only that the unknown marker leaves no text
    // behind.
    const Case cases[] = {
        {"{{article}}{{weight}}", "4600020.512"},
        {"{{ Weight }}", "0.512"},
        {"{{zero}}", "460002"},
        {"{{article}}{{unknown}}", "460002"},
        {"", "460002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The template is passed here as one JSON string; the function also accepts an array of
        // field objects.
        EXPECT_EQ(label_barcode_value(json::Json(c.text), data, product), c.expected);
    }
}

// A label printed while the station runs on its sample data says so on itself: "DEMO" is drawn
// within its own layout, by the printer's own commands or in the bitmap of a rasterised label,
// and a label printed outside that mode carries no such line.
TEST_F(LabelContent, ADemonstrationLabelSaysSoOnItself) {
    const auto flag = dir_.path() / "demo.flag";
    const json::Json doc = label_with(barcode_at(3, 15));
    const json::Json data = {{"name", "Kolbasa"}, {"barcode", "460002"}};
    const auto drawn = [&](const char* protocol) {
        json::Json config = loopback_config("p");
        config["protocol"] = protocol;
        auto label =
            render_label(*services_.print, *services_.station->generator(), config, doc, data);
        EXPECT_TRUE(label) << protocol << ": " << label.error().text;
        // The lambda returns a string, so it cannot use ASSERT. It records the failure and returns
        // an empty text, so that the error is not read as a label.
        if (!label) return std::string();
        if (const auto* stream = std::get_if<generator::GenerationResult>(&label->output))
            return stream->stream;
        const auto& raster = std::get<native_raster::RasterLabel>(label->output);
        return std::string(raster.bitmap.begin(), raster.bitmap.end());
    };
    for (const char* protocol : {"zpl", "tspl", "epl"}) {
        SCOPED_TRACE(protocol);
        // The previous protocol's pass left the flag in place, so it has to go before the plain
        // label is drawn.
        std::filesystem::remove(flag);
        const std::string plain = drawn(protocol);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the next render. The same print state serves both renders, so the flag has to be
        // looked up again for each label and not remembered from the start.
        std::ofstream(flag) << "1";
        const std::string demo = drawn(protocol);
        EXPECT_NE(demo, plain);
        // The text is pixels in a bitmap and cannot be searched for, so the difference between the
        // two renders is the only check for epl.
        if (std::string_view(protocol) == "epl") continue;  // a bitmap
        EXPECT_NE(demo.find("Kolbasa"), std::string::npos) << demo;
        EXPECT_NE(demo.find("DEMO"), std::string::npos) << demo;
        EXPECT_EQ(plain.find("DEMO"), std::string::npos) << plain;
    }
}

}  // namespace
}  // namespace native_print::test
