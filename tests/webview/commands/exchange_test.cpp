// Exchange files through the station's IPC: payload paths, the file dialog (its answers queued
// through MORVENKAST_TEST_DIALOG_ANSWERS), the failure and cancelled objects, the events that
// follow, USB envelopes, the database reset and the diagnostic export.

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unified_document.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

// Takes one station through the ways a file command gets its path: a dialog closed, a dialog that
// answers, a location that is not local, and a path in the payload. The calls share one queue of
// dialog answers and one record of events, so their order matters.
TEST(ExchangeCommands, FilesComeFromPayloadOrDialog) {
    support::TempDir dir;
    const fs::path update = dir / "media/update.mks";
    support::UnifiedDocumentShape shape;
    shape.products = 3;
    shape.operators = 2;
    support::write_text(update, support::make_unified_document(shape).dump());
    const fs::path report = dir / "out/report.mkr";
    fs::create_directories(dir / "out");
    // Used up in this order: null closes the print job dialog, the update file answers the blank
    // import, the notLocal object goes to the identity import, and the report path to the export.
    // Another call that opens a dialog would shift every answer after it.
    const Json answers = {
        nullptr, update.string(), {{"notLocal", "smb://server/id.mki"}}, report.string()};
    support::WebviewStation station(kProgram, dir.path(),
                                    {{"MORVENKAST_TEST_DIALOG_ANSWERS", answers.dump()}});
    ASSERT_TRUE(station.ready()) << station.output();

    // A closed dialog: the cancelled object, no event.
    EXPECT_EQ(station.invoke("desktop_import_print_job_file").dump(),
              R"({"ok":true,"value":{"cancelled":true,"message":"Отменено","success":false}})");
    // A blank payload path asks the dialog, which chooses the update file.
    auto imported = station.call("desktop_offline_import", "   ");
    ASSERT_EQ(imported["value"]["success"], true) << imported.dump();
    // The sum is 31: the reply counts more rows than the 3 products and 2 operators set in the
    // shape.
    EXPECT_EQ(imported["value"]["importedRows"].get<int>(), 3 + 12 + 6 + 8 + 2);
    // The event comes apart from the reply, so the test waits for it, up to 60 seconds, before it
    // reads the products.
    ASSERT_TRUE(station.wait_event("data-updated", 60s));
    EXPECT_EQ(station.invoke("desktop_get_products")["value"].size(), 3u);
    // A location that is no local file.
    EXPECT_EQ(
        station.invoke("desktop_import_identity_file").dump(),
        R"({"ok":true,"value":{"message":"selected file is not a local path: smb://server/id.mki","success":false}})");
    // The export's save dialog.
    auto exported = station.invoke("desktop_offline_export");
    ASSERT_EQ(exported["value"]["success"], true) << exported.dump();
    EXPECT_EQ(exported["value"]["path"], report.string());
    EXPECT_TRUE(fs::exists(report));
    // A payload path skips the dialog, and the file's extension still counts.
    auto wrong = station.call("desktop_offline_export", {{"path", (dir / "out/r.txt").string()}});
    // The queue holds no answer for this call. The refusal names the extension, which shows that
    // the payload path was used.
    EXPECT_EQ(wrong["value"]["success"], false);
    EXPECT_TRUE(wrong["value"]["message"].get<std::string>().starts_with(
        "Unexpected file extension. Expected: "))
        << wrong.dump();

    station.settle();
    // Counted only after settling, so that a late second event would be seen. The one event
    // belongs to the successful import; the cancelled, refused and export calls must add none.
    EXPECT_EQ(station.events("data-updated").size(), 1u);
    EXPECT_TRUE(station.events("print-jobs-updated").empty());
}

// One station runs through a USB round trip, a reset of demo data and the diagnostic export. The
// first USB calls are refused on purpose, each for a different missing part.
TEST(ExchangeCommands, UsbEnvelopesResetAndDiagnostics) {
    support::TempDir dir;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();

    const std::string usb = (dir / "usb/carry.json").string();
    fs::create_directories(dir / "usb");
    EXPECT_EQ(
        station.call("desktop_usb_export", usb).dump(),
        R"({"ok":true,"value":{"message":"USB export requires path and data","success":false}})");
    EXPECT_EQ(station.call("desktop_usb_import", Json::object()).dump(),
              R"({"ok":true,"value":{"message":"USB import requires a path","success":false}})");
    // With no payload key the argument itself is refused, giving `ok` false and an error. The two
    // calls above had a payload of the wrong shape, so they answer `ok` true with `success` false
    // inside the value.
    EXPECT_EQ(
        station.invoke("desktop_usb_export").dump(),
        R"({"error":"invalid args `payload` for command `desktop_usb_export`: command desktop_usb_export missing required key payload","ok":false})");
    auto written = station.call("desktop_usb_export", {{"path", usb}, {"data", {{"n", 1}}}});
    EXPECT_EQ(written["value"]["success"], true) << written.dump();
    EXPECT_EQ(written["value"]["path"], usb);
    // Reads back the file just written; only the inner data returns, equal to what was sent.
    auto read = station.call("desktop_usb_import", {{"path", usb}});
    EXPECT_EQ(read["value"]["data"], (Json{{"n", 1}})) << read.dump();

    // Seeding must succeed first. On a station that was empty all along, the checks after the
    // reset would pass without proving that anything was removed.
    ASSERT_EQ(station.invoke("desktop_seed_demo_data")["value"]["success"], true);
    EXPECT_EQ(station.invoke("desktop_reset_database").dump(),
              R"({"ok":true,"value":{"message":"Database reset successfully","success":true}})");
    EXPECT_EQ(station.invoke("desktop_demo_status")["value"]["isDemo"], false);
    EXPECT_EQ(station.invoke("desktop_list_operators")["value"]["operators"].size(), 0u);
    EXPECT_FALSE(fs::exists(station.data_dir() / "identity.json"));

    const Json report = {{"schemaVersion", 1}, {"kind", "morvenkast-printer-diagnostic"}};
    auto zip = station.call(
        "desktop_printer_export_diagnostic",
        {{"report", report}, {"format", " JSON "}, {"path", (dir / "d.ZIP").string()}});
    ASSERT_EQ(zip["ok"], true) << zip.dump();
    // The request said " JSON " but the path ends in .ZIP, and the path's extension wins, in
    // capitals too.
    EXPECT_EQ(zip["value"]["format"], "zip");
    // A SHA-256 digest is 32 bytes, so 64 hex digits.
    EXPECT_EQ(zip["value"]["sha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(
        station.call("desktop_printer_export_diagnostic", {{"report", report}, {"format", "pdf"}})
            .dump(),
        R"({"error":"diagnostic export format must be zip or json","ok":false})");
    // No path: the save dialog, closed without a choice.
    EXPECT_EQ(
        station.call("desktop_printer_export_diagnostic", {{"report", report}, {"path", "  "}})
            .dump(),
        R"({"ok":true,"value":null})");
}

// The demo refused for want of room says so as fields the page tells in its own words: a full
// disk, and about the room the copy of the station's records takes. Nothing of the station
// changed: with room again, the demo starts.
TEST(ExchangeCommands, DemoOnAFullDiskSaysHowMuchRoomItNeeds) {
    // The update file goes to scratch and not to the small disk's path, which holds the station's
    // own data.
    support::TempDir scratch;
    support::SmallDisk disk(scratch.path(), 16 * 1024 * 1024);
    if (!disk.made()) GTEST_SKIP() << disk.why_not();
    support::WebviewStation station(kProgram, disk.path());
    ASSERT_TRUE(station.ready()) << station.output();
    support::UnifiedDocumentShape shape;
    shape.products = 40;
    shape.operators = 2;
    const fs::path update = scratch / "update.mks";
    support::write_text(update, support::make_unified_document(shape).dump());
    const auto imported = station.call("desktop_offline_import", update.string());
    ASSERT_EQ(imported["value"]["success"], true) << imported.dump();

    // The disk is filled only after the import, which needs room of its own and gives the station
    // records for the demo to copy.
    disk.leave_free(0);
    const auto refused = station.invoke("desktop_seed_demo_data");
    ASSERT_EQ(refused["value"]["success"], false) << refused.dump();
    EXPECT_EQ(refused["value"]["diskFull"], true) << refused.dump();
    const auto db = station.data_dir() / "client_data.db";
    // The database file is a lower bound, not the exact figure: a copy of the records cannot need
    // less than the file itself takes.
    EXPECT_GE(refused["value"]["neededBytes"].get<std::uintmax_t>(), fs::file_size(db));

    disk.free_all();
    // Asked before the second try, because a refused demo must not leave the station marked as
    // being in demo mode.
    EXPECT_EQ(station.invoke("desktop_demo_status")["value"]["isDemo"], false);
    const auto entered = station.invoke("desktop_seed_demo_data");
    EXPECT_EQ(entered["value"]["success"], true) << entered.dump();
    // A successful reply leaves the field out altogether; it is not there with the value false.
    EXPECT_FALSE(entered["value"].contains("diskFull"));
}

// Three log calls of different shapes must each reach the log file and the telemetry count. A call
// without a payload still logs a fixed text, so it is not lost.
TEST(ExchangeCommands, RendererLogGoesToRuntimeLogAndTelemetry) {
    support::TempDir dir;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    // The station may have recorded events while starting, so only the growth from this number is
    // checked.
    const auto before = station.invoke("desktop_telemetry_summary")["value"]["recordedEvents"];
    EXPECT_EQ(station.invoke("desktop_log").dump(), R"({"ok":true,"value":null})");
    EXPECT_EQ(station.call("desktop_log", {{"level", "ERROR"}, {"message", "a\nb"}}).dump(),
              R"({"ok":true,"value":null})");
    EXPECT_EQ(station.call("desktop_log", {{"message", 42}}).dump(), R"({"ok":true,"value":null})");
    const std::string log = support::read_text(station.log_dir() / "morvenkast-webview.log");
    EXPECT_NE(log.find("[RENDERER] renderer log event\n"), std::string::npos);
    // The newline in "a\nb" is dropped, not replaced, which keeps one message on one line of the
    // log.
    EXPECT_NE(log.find("[RENDERER] ab\n"), std::string::npos);
    // 42 is not a string, so the whole payload is logged as JSON in place of a message.
    EXPECT_NE(log.find(R"([RENDERER] {"message":42})"), std::string::npos);
    auto summary = station.invoke("desktop_telemetry_summary")["value"];
    // One event for each desktop_log call; asking for the summary must not add to the count.
    EXPECT_EQ(summary["recordedEvents"].get<int>() - before.get<int>(), 3) << summary.dump();
}

}  // namespace
