// Production reports through the real station and a fake station server: every pack the
// station records reaches the server once, under its own "unique_id", also when demo mode or a
// rollback to a backup replaced the database in between.

#include "core/transfer/backup.h"
#include "tests/support/fake_station_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

class Reporting : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "data");
        support::write_text(dir_ / "data/printer-config.json",
                            R"({"serverIp": ")" + server_.address() + R"("})");
        support::write_text(dir_ / "data/identity.json",
                            R"({"station_uuid": "st-1", "station_number": "07"})");
    }

    void start() {
        station_.reset();
        station_ = std::make_unique<support::WebviewStation>(kProgram, dir_.path());
        ASSERT_TRUE(station_->ready()) << station_->output();
        ASSERT_NO_FATAL_FAILURE(wait_connected());
    }

    // Reports go out only while the network worker sees the server.
    void wait_connected() {
        for (int i = 0; i < 1200; ++i) {
            if (station_->invoke("desktop_get_server_status")["value"] == "connected") return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "the station never reached the fake server";
    }

    // The station row and a product, as a synchronisation leaves them.
    void add_station_data() {
        commands_test::exec_sql(
            station_->data_dir() / "client_data.db",
            "INSERT OR IGNORE INTO station (uuid, number, name) VALUES ('st-1', 7, 'Line 7');"
            "INSERT OR IGNORE INTO nomenclature (id, name, article, exp_date) VALUES (5, "
            "'Fillet', 'F-5', 7);");
    }

    // Each pack its own number, as the page numbers them.
    std::int64_t record(int product = 5) {
        auto recorded =
            station_->call("desktop_record_pack", {{"number", "U-" + std::to_string(++numbered_)},
                                                   {"box_number", "1"},
                                                   {"nomenclature_id", product},
                                                   {"weight_netto", 1.25},
                                                   {"weight_brutto", 1.3},
                                                   {"barcode_value", "2000"}});
        EXPECT_EQ(recorded["value"]["success"], true) << recorded.dump();
        return recorded["value"].value("packId", std::int64_t{-1});
    }

    int numbered_ = 0;

    void flush() {
        auto flushed = station_->invoke("desktop_telemetry_flush");
        ASSERT_EQ(flushed["ok"], true) << flushed.dump();
        EXPECT_EQ(flushed["value"]["pendingFiles"], 0) << flushed.dump();
    }

    // How often the server got each pack's unique_id.
    std::map<std::string, int> reported_packs() const {
        std::map<std::string, int> seen;
        for (const auto& request : server_.requests()) {
            if (request.method != "POST") continue;
            const Json report = Json::parse(request.file_content);
            for (const auto& label : report["printed_labels"]) {
                ++seen[label["unique_id"].get<std::string>()];
            }
        }
        return seen;
    }

    void expect_each_reported_once(std::size_t recorded) const {
        auto seen = reported_packs();
        EXPECT_EQ(seen.size(), recorded);
        for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
    }

    support::FakeStationServer server_;
    support::TempDir dir_;
    std::unique_ptr<support::WebviewStation> station_;
};

TEST_F(Reporting, PacksAfterDemoModeAreReportedOnceEach) {
    ASSERT_NO_FATAL_FAILURE(start());
    add_station_data();
    for (int i = 0; i < 3; ++i) record();
    flush();
    ASSERT_EQ(reported_packs().size(), 3u);

    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    record(1);
    ASSERT_EQ(station_->invoke("desktop_exit_demo")["value"]["success"], true);
    add_station_data();
    // Demo mode took the server address along; the operator types it in again.
    auto saved = station_->call("desktop_save_printer_config", {{"serverIp", server_.address()}});
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    std::int64_t after_demo = 0;
    for (int i = 0; i < 2; ++i) after_demo = record();
    EXPECT_GT(after_demo, 3);
    flush();
    // The demo pack belonged to the demo station and went with its data.
    expect_each_reported_once(3 + 2);
}

// The demo's server address is 127.0.0.1:8000; a server answers there too. Nothing recorded in
// the demo reaches either server, during the demo or after it, and the real packs reach the
// station's own server once each, the address of before coming back with the exit.
TEST_F(Reporting, NothingOfTheDemoReachesAnyServer) {
    support::FakeStationServer demo_address(8000);
    if (demo_address.port() == 0) GTEST_SKIP() << "127.0.0.1:8000 is taken on this machine";
    ASSERT_NO_FATAL_FAILURE(start());
    add_station_data();
    for (int i = 0; i < 2; ++i) record();
    flush();
    ASSERT_EQ(reported_packs().size(), 2u);

    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    // The station sees the demo's server, as it would any service on that port.
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    for (int i = 0; i < 3; ++i) record(1);
    ASSERT_EQ(station_->invoke("desktop_telemetry_flush")["ok"], true);
    ASSERT_EQ(station_->invoke("desktop_exit_demo")["value"]["success"], true);
    EXPECT_EQ(station_->invoke("desktop_get_printer_config")["value"]["serverIp"],
              server_.address());
    ASSERT_NO_FATAL_FAILURE(wait_connected());
    record();
    flush();

    for (const auto& request : demo_address.requests()) {
        EXPECT_NE(request.method, "POST") << request.file_content;
    }
    expect_each_reported_once(2 + 1);
    for (const auto& [id, count] : reported_packs())
        EXPECT_EQ(id.find("demo-"), std::string::npos) << id;
}

TEST_F(Reporting, PacksAfterRollbackToABackupAreReportedOnceEach) {
    ASSERT_NO_FATAL_FAILURE(start());
    add_station_data();
    for (int i = 0; i < 3; ++i) record();
    flush();
    station_.reset();
    auto backup = transfer::create_backup(dir_ / "data", "2.0.4");
    ASSERT_TRUE(backup) << backup.error().text;

    ASSERT_NO_FATAL_FAILURE(start());
    for (int i = 0; i < 5; ++i) record();
    flush();
    ASSERT_EQ(reported_packs().size(), 8u);
    auto requested = station_->call("desktop_updater_rollback", backup->id);
    ASSERT_EQ(requested["value"]["success"], true) << requested.dump();

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_GT(record(), 8);
    record();
    flush();
    expect_each_reported_once(3 + 5 + 2);
}

}  // namespace
