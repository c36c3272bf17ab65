// Label templates come from the station server and are stored as sent. Whatever one holds
// (the worst of each element kind too), the pack road ends in a label or an error naming the
// template, the product and the element, and the operation it held is free again: the next
// normal label prints.
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/pack/reprint.h"
#include "native/native_print/settings_test.h"
#include "native/native_raster/memory.h"
#include "tests/native/native_print/print_fixture.h"
#include "tests/native/native_raster/hostile_templates.h"
#include "tests/support/sanitizers.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace native_print::test {
namespace {

using json::Json;
using namespace std::chrono_literals;

class HostileLabel : public PrintFixture {};

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

Json text(const std::string& id, const std::string& body, Json extra = Json::object()) {
    Json e = {{"type", "text"}, {"id", id}, {"x", 2},      {"y", 2},
              {"w", 54},        {"h", 36},  {"text", body}};
    e.update(extra);
    return e;
}

Json label(Json elements) {
    return {{"widthMm", 58},
            {"heightMm", 40},
            {"canvas", {{"width", 58}, {"height", 40}}},
            {"elements", std::move(elements)}};
}

TEST_F(HostileLabel, EndsInALabelOrANamedErrorAndTheNextLabelPrints) {
    Json many_wide = Json::array();
    for (int i = 0; i < 1024; ++i) {
        many_wide.push_back(text("wide-" + std::to_string(i), repeated("word ", 400),
                                 {{"w", 100000}, {"fontSize", 3}}));
    }
    struct Case {
        const char* name;
        Json doc;
        const char* element;  // named by the error, when there is one
    };
    const Case cases[] = {
        {"a long name repeated by placeholders",
         label({text("names", repeated("{{name}}", 100000))}), "names"},
        {"20000 short words in a wide box",
         label({text("words", repeated("ab ", 20000), {{"w", 100000}})}), "words"},
        {"1024 wide text elements", label(many_wide), "wide-"},
        {"one character at fontSize 2400", label({text("big", "W", {{"fontSize", 2400}})}), "big"},
        {"a text at x = 1e300", label({text("far", "Сыр", {{"x", 1e300}})}), "far"},
        {"a table at fontSize 1e300",
         label({{{"type", "table"},
                 {"id", "tbl"},
                 {"x", 1},
                 {"y", 1},
                 {"w", 56},
                 {"h", 38},
                 {"fontSize", 1e300},
                 {"columns", {{{"key", "name"}, {"title", "Товар"}}}}}}),
         "tbl"},
        // The worst of each element kind on the largest label.
        {"1024 filled rectangles", native_raster::hostile::rectangles(), "rect-"},
        {"1024 pictures, each a file", native_raster::hostile::pictures(true, 64), "picture-"},
        {"1024 QR codes", native_raster::hostile::qr_codes(), "qr-"},
        {"1024 tables", native_raster::hostile::tables(), "table-"},
    };
    const auto sql_text = [](std::string text) {
        for (std::size_t at = text.find('\''); at != std::string::npos;
             at = text.find('\'', at + 2)) {
            text.insert(at, 1, '\'');
        }
        return text;
    };
    exec("UPDATE nomenclature SET name = '" + std::string(1000, 'x') + "' WHERE id = 1");
    for (const char* protocol : {"epl", "zpl"}) {
        Json printer = loopback_config("pack");
        printer["protocol"] = protocol;
        set_printer("packPrinter", printer);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(protocol) + ": " + c.name);
            exec("DELETE FROM labels WHERE id = 7");
            exec("INSERT INTO labels (id, name, structure) VALUES (7, 'hostile', '" +
                 sql_text(c.doc.dump()) + "')");
            exec("UPDATE nomenclature SET templates_pack_label = 7 WHERE id = 1");
            std::size_t before = printer_.received().size();
            auto hostile = print_pack(services_, request(0.5));
            if (hostile) {
                EXPECT_TRUE(printer_.wait_for_bytes(before + 1, 60s));
            } else {
                const std::string& error = hostile.error().text;
                EXPECT_TRUE(error.starts_with("шаблон этикетки #7, товар «xxx")) << error;
                EXPECT_NE(error.find(c.element), std::string::npos) << error;
            }

            exec("UPDATE nomenclature SET templates_pack_label = 1 WHERE id = 1");
            before = printer_.received().size();
            auto normal = print_pack(services_, request(0.5));
            ASSERT_TRUE(normal) << normal.error().text;
            EXPECT_TRUE(printer_.wait_for_bytes(before + 1, 60s));
        }
    }
}

// Every road that draws a label names what it was drawn from when it cannot be drawn: the
// reprint of a stored label (also after the station restarted), the pallet sheet with and
// without a chosen product, and the printer settings' test label, which is no catalogue
// template and has no product.
TEST_F(HostileLabel, EveryRoadNamesTheTemplateAndProductOfALabelThatCannotBeDrawn) {
    const auto beside = [](const char* type) {
        Json doc = label({text("beside", "Сыр", {{"x", 100}})});
        doc["canvas"]["labelType"] = type;
        return doc;
    };
    const auto add_template = [&](int id, const Json& doc) {
        exec("INSERT INTO labels (id, name, structure) VALUES (" + std::to_string(id) +
             ", 'template " + std::to_string(id) + "', '" + doc.dump() + "')");
    };
    add_template(7, label({text("names", "{{name}}")}));
    add_template(9, beside("pallet"));
    exec("UPDATE nomenclature SET templates_pack_label = 7, close_box_counter = 1 WHERE id = 1");
    set_printer("palletPrinter", loopback_config("pallet"));

    struct Case {
        const char* road;
        std::function<common::Result<void>()> run;
        std::string named;  // how the error begins
        const char* element;
    };
    const auto outcome = [](auto result) -> common::Result<void> {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    const Case cases[] = {
        {"reprint",
         [&] {
             auto printed = print_pack(services_, request(0.5));
             EXPECT_TRUE(printed) << printed.error().text;
             // A label an earlier version kept in its file, which this one no longer draws;
             // the file is read at a restart whose store holds no label of the station.
             auto stored = services_.print->last_print();
             EXPECT_TRUE(stored);
             if (!stored) return common::Result<void>{};
             stored->document = beside("label");
             std::ofstream(dir_.path() / kLastPrintFile) << stored_print_json(*stored).dump();
             exec("DELETE FROM printer_delivery_jobs");
             services_.print = restarted_print_state();
             return outcome(reprint_last(services_));
         },
         "шаблон этикетки #7, товар «Сыр Российский 45%»: ", "beside"},
        {"pallet sheet of the chosen product",
         [&] {
             exec("UPDATE nomenclature SET templates_pallet_label = 9 WHERE id = 1");
             return outcome(print_pallet_sheet(services_, 1));
         },
         "шаблон этикетки #9, товар «Сыр Российский 45%»: ", "beside"},
        {"pallet sheet with no product chosen",
         [&] { return outcome(print_pallet_sheet(services_, std::nullopt)); },
         "шаблон этикетки #9: ", "beside"},
        {"printer settings test label",
         [&] {
             Json printer = loopback_config("pack");
             printer["protocol"] = "epl";
             printer["dpi"] = 7;
             const auto& station = *services_.station;
             return outcome(print_settings_test(*services_.print, *station.generator(),
                                                *station.printers(), station.events(), printer,
                                                "packPrinter"));
         },
         "шаблон этикетки #native-settings-test: ", "DPI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        auto refused = c.run();
        ASSERT_FALSE(refused);
        const std::string& error = refused.error().text;
        EXPECT_TRUE(error.starts_with(c.named)) << error;
        EXPECT_NE(error.find(c.element), std::string::npos) << error;
    }
}

// What a refused or hostile label took is given back once the road is done with it: drawn on
// a worker thread as the station draws its labels, the resident memory comes back to within
// 30 MB of where it was, after a template of more elements than a label may hold (each a long
// text: the template alone is tens of megabytes) with six normal labels behind it, and after a
// table over 100,000 label-data rows, for a raster printer and a ZPL printer.
TEST_F(HostileLabel, WhatARefusedOrHostileLabelTookIsGivenBack) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator gives nothing back";
    constexpr std::uint64_t kGivenBackWithin = std::uint64_t{30} << 20;
    const auto on_a_worker = [](const std::function<void()>& work) { std::thread(work).join(); };
    {
        Json many = Json::array();
        for (int i = 0; i <= 1024; ++i)
            many.push_back(text("many-" + std::to_string(i), std::string(48 * 1024, 'W')));
        exec("INSERT INTO labels (id, name, structure) VALUES (7, 'too many', '" +
             label(std::move(many)).dump() + "')");
    }
    const Json table = label({{{"type", "table"},
                               {"id", "rows"},
                               {"x", 1},
                               {"y", 1},
                               {"w", 56},
                               {"h", 38},
                               {"fontSize", 3},
                               {"sortBy", "name"},
                               {"groupBy", "batch"},
                               {"columns",
                                {{{"key", "name"}, {"title", "Товар"}},
                                 {{"key", "batch_number"}, {"title", "Партия"}},
                                 {{"key", "weight"}, {"title", "Вес"}}}}}});
    const Json rows = native_raster::hostile::many_rows(100000);
    for (const char* protocol : {"epl", "zpl"}) {
        SCOPED_TRACE(protocol);
        Json printer = loopback_config("pack");
        printer["protocol"] = protocol;
        set_printer("packPrinter", printer);
        exec("UPDATE nomenclature SET templates_pack_label = 1 WHERE id = 1");
        // The first label of a printer loads what every later one uses.
        on_a_worker([&] {
            auto warm = print_pack(services_, request(0.5));
            EXPECT_TRUE(warm) << warm.error().text;
        });

        std::uint64_t before = native_raster::resident_bytes();
        exec("UPDATE nomenclature SET templates_pack_label = 7 WHERE id = 1");
        on_a_worker([&] {
            auto refused = print_pack(services_, request(0.5));
            ASSERT_FALSE(refused);
            EXPECT_TRUE(refused.error().text.starts_with("шаблон этикетки #7"))
                << refused.error().text;
        });
        exec("UPDATE nomenclature SET templates_pack_label = 1 WHERE id = 1");
        for (int i = 0; i < 6; ++i) {
            on_a_worker([&] {
                auto normal = print_pack(services_, request(0.5));
                EXPECT_TRUE(normal) << normal.error().text;
            });
        }
        std::uint64_t after = native_raster::resident_bytes();
        EXPECT_LT(after, before + kGivenBackWithin)
            << "refused: resident " << (before >> 20) << " MB before, " << (after >> 20)
            << " MB after";

        before = native_raster::resident_bytes();
        on_a_worker([&] {
            const auto& station = *services_.station;
            // Drawn for the raster printer; the generator refuses so large an input.
            auto drawn = render_label(*services_.print, *station.generator(), printer, table, rows);
            EXPECT_EQ(drawn.has_value(), std::string_view(protocol) == "epl");
        });
        after = native_raster::resident_bytes();
        EXPECT_LT(after, before + kGivenBackWithin)
            << "table: resident " << (before >> 20) << " MB before, " << (after >> 20)
            << " MB after";
    }
}

}  // namespace
}  // namespace native_print::test
