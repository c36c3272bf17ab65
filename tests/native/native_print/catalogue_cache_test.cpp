// The pack road reads the catalogue and the settings once and keeps them between packs; an
// import, a settings save and any other write of the catalogue (the other station on the same
// data folder) make the next label use the new data.
#include "core/persisted/numbering_config.h"
#include "core/processor/import.h"
#include "core/transfer/demo.h"
#include "tests/native/native_print/print_fixture.h"

#include <functional>

namespace native_print::test {
namespace {

class CatalogueCache : public PrintFixture {};

TEST_F(CatalogueCache, ALabelAfterAnImportOrASettingsSaveUsesTheNewData) {
    struct Case {
        const char* name;
        std::function<void()> change;
        // Whether a label was drawn from the new data.
        std::function<bool(const StoredPrint&)> new_data;
        bool on_paper = true;  // the demo label shows it
    };
    const auto& persisted = *services_.station->persisted();
    const Case cases[] = {
        {"an import renames the product",
         [&] {
             auto document = transfer::demo_document("2.0.4", "2026-12-18T10:00:00Z");
             for (auto& product : document["payload"]["nomenclature"])
                 if (product["id"] == 1) product["name"] = "Imported Gouda";
             auto imported = processor::import_unified_data(persisted, "2.0.4", document);
             ASSERT_TRUE(imported) << imported.error().text;
         },
         [](const StoredPrint& label) { return label.data["name"] == "Imported Gouda"; }},
        {"a settings save numbers packs with a prefix",
         [&] {
             json::Json numbering = persisted::load_numbering_config(persisted);
             numbering["unit"] = {{"enabled", true}, {"length", 6}, {"prefix", "PX"}};
             ASSERT_TRUE(persisted::save_numbering_config(persisted, numbering));
         },
         [](const StoredPrint& label) { return label.number.starts_with("PX0000"); }, false},
        {"a printer settings save changes the resolution",
         [&] {
             auto config = loopback_config("pack");
             config["dpi"] = 300;
             set_printer("packPrinter", config);
         },
         [](const StoredPrint& label) { return label.printer_config["dpi"] == 300; }},
        {"the other station edits the template",
         [&] {
             exec(
                 "UPDATE labels SET structure = replace(structure, 'Вес: ', 'Netto ') WHERE "
                 "id = 1");
         },
         [](const StoredPrint& label) {
             return label.document.dump().find("Netto ") != std::string::npos;
         }},
    };
    std::size_t printed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice before the change: the second label comes from what the first one read.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(print_pack(services_, request(0.5)));
        ASSERT_TRUE(services_.print->last_print());
        EXPECT_FALSE(c.new_data(*services_.print->last_print()));
        c.change();
        if (HasFatalFailure()) return;
        auto after = print_pack(services_, request(0.5));
        ASSERT_TRUE(after) << after.error().text;
        ASSERT_TRUE(services_.print->last_print());
        EXPECT_TRUE(c.new_data(*services_.print->last_print()));
        // What the printer got was drawn from it too, not from the kept reads.
        printed += 3;
        const auto labels = received_labels(printer_, printed);
        ASSERT_EQ(labels.size(), printed);
        if (c.on_paper) {
            EXPECT_NE(labels[printed - 1], labels[printed - 2]);
        }
    }
}

}  // namespace
}  // namespace native_print::test
