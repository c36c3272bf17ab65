#include "platform/spooler/spooler.h"
#include "platform/spooler/cups_status.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace sp = platform::spooler;

void install(const std::filesystem::path& root, const std::string& name, const std::string& attrs) {
    std::filesystem::create_directories(root / name);
    std::ofstream(root / name / "printer.json") << attrs;
}

std::vector<std::string> documents(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename() != "printer.json") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SpoolFolder, ListsPrintersAndTheDefault) {
    support::TempDir root;
    support::ScopedEnv env(sp::kSpoolDirEnv, root.path().c_str());
    install(root.path(), "Office", R"({"status":128})");
    install(root.path(), "Zebra", R"({"default":true,"dpiX":300,"dpiY":300})");
    auto printers = sp::list_printers();
    ASSERT_TRUE(printers);
    ASSERT_EQ(printers->size(), 2u);
    EXPECT_EQ((*printers)[1].name, "Zebra");
    EXPECT_TRUE((*printers)[1].is_default);
    EXPECT_EQ(sp::default_printer().value(), "Zebra");
    auto attrs = sp::printer_attributes("zebra");  // names match without regard to case
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->dpi_x, 300);
    EXPECT_EQ(sp::printer_attributes("Office")->status, 128u);
    auto unknown = sp::printer_attributes("Nowhere");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().step, "OpenPrinterW");
}

TEST(SpoolFolder, NoSpoolFolderAndNoSchedulerMeansNoPrintersButPrintingFails) {
    support::TempDir nowhere;
    support::ScopedEnv env(sp::kSpoolDirEnv, nullptr);
    support::ScopedEnv server("CUPS_SERVER", (nowhere.path() / "cups.sock").c_str());
    auto printers = sp::list_printers();
    ASSERT_TRUE(printers) << printers.error().text;
    EXPECT_TRUE(printers->empty());
    EXPECT_FALSE(sp::default_printer());
    EXPECT_FALSE(sp::RawDocument::start("Zebra", "label"));
}

TEST(SpoolFolder, FinishedDocumentsAppearWholeInOrder) {
    support::TempDir root;
    support::ScopedEnv env(sp::kSpoolDirEnv, root.path().c_str());
    install(root.path(), "Zebra", "{}");
    const std::string bytes = "^XA^XZ";
    auto doc = sp::RawDocument::start("Zebra", "Morvenkast RAW label");
    ASSERT_TRUE(doc);
    ASSERT_EQ(
        doc->write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            .value(),
        6u);
    EXPECT_TRUE(documents(root.path() / "Zebra").empty());  // nothing before the end
    ASSERT_TRUE(doc->end_document(std::chrono::seconds(1)));
    const std::uint8_t rows[] = {0x80};
    ASSERT_TRUE(sp::print_driver_document("Zebra", "Sheet/1", {{1, 1, rows, 5, 6, 7, 8}},
                                          std::chrono::seconds(1)));
    EXPECT_EQ(
        documents(root.path() / "Zebra"),
        (std::vector<std::string>{"000001 Morvenkast RAW label.raw", "000002 Sheet_1.page.json"}));
    EXPECT_EQ(support::read_text(root.path() / "Zebra" / "000001 Morvenkast RAW label.raw"),
              "^XA^XZ");
    EXPECT_EQ(support::read_text(root.path() / "Zebra" / "000002 Sheet_1.page.json"),
              R"({"documentName":"Sheet/1","pages":[{"width":1,"height":1,"x":5,"y":6,)"
              R"("drawWidth":7,"drawHeight":8,"rows":"gA=="}]})");
}

TEST(SpoolFolder, SimulatedFaultsFailTheirStep) {
    support::TempDir root;
    support::ScopedEnv env(sp::kSpoolDirEnv, root.path().c_str());
    install(root.path(), "Jammed", R"({"failWrite":true})");
    install(root.path(), "Short", R"({"writeLimit":2})");
    install(root.path(), "Gone", R"({"failOpen":true})");
    const std::uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(sp::RawDocument::start("Jammed", "x")->write(data).error().step, "WritePrinter");
    EXPECT_EQ(sp::RawDocument::start("Short", "x")->write(data).value(), 2u);
    EXPECT_EQ(sp::RawDocument::start("Gone", "x").error().step, "OpenPrinterW");
    EXPECT_EQ(sp::default_printer().error().step, "GetDefaultPrinterW");
}

TEST(CupsQueueState, ReadsAsTheStatusFlagsOperatorsActOn) {
    struct Case {
        int state;
        std::vector<std::string> reasons;
        bool accepting;
        std::uint32_t flags;
    } cases[] = {
        {3, {"none"}, true, 0},
        {4, {}, true, sp::kStatusPrinting},
        {5, {"paused"}, true, sp::kStatusPaused},
        {3, {}, false, sp::kStatusError},
        {4, {"offline-report"}, true, sp::kStatusPrinting | sp::kStatusOffline},
        {3, {"media-empty-error", "cover-open"}, true, sp::kStatusPaperOut | sp::kStatusDoorOpen},
        {3, {"media-jam"}, true, sp::kStatusPaperJam},
        {3, {"media-empty-warning", "toner-low-report", "connecting-to-device"}, true, 0},
        {3, {"fuser-over-temp-error"}, true, sp::kStatusError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sp::queue_status_flags(c.state, c.reasons, c.accepting), c.flags)
            << c.state << " " << (c.reasons.empty() ? "" : c.reasons[0]);
}

}  // namespace
