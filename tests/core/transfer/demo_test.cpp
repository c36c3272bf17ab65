#include "core/transfer/demo.h"
#include "core/generator/label_doc.h"
#include "core/operational/database.h"
#include "core/operational/reset.h"
#include "core/operational/shared_database.h"
#include "core/operational/totals.h"
#include "core/persisted/identity.h"
#include "core/persisted/numbering_config.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"
#include "core/processor/import.h"
#include "tests/support/small_disk.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unified_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using json::Json;
namespace fs = std::filesystem;

constexpr const char* kVersion = "2.0.4";

class DemoMode : public ::testing::Test {
  protected:
    std::int64_t count(const std::string& table) {
        auto conn = operational::open_operational_db(dir_.path());
        auto rows = operational::query_json_rows(*conn, "SELECT count(*) AS n FROM " + table, {});
        return (*rows)[0]["n"].get<std::int64_t>();
    }
    Json identity() { return persisted::load_identity(state_).value_or(Json()); }
    std::string server_ip() { return persisted::load_printer_config(state_)["serverIp"]; }
    void import_real_station() {
        auto summary = processor::import_unified_data(
            state_, kVersion, support::make_unified_document({.products = 30}));
        ASSERT_TRUE(summary) << summary.error().text;
    }

    support::TempDir dir_;
    persisted::PersistedState state_{dir_.path()};
};

TEST_F(DemoMode, SeedOnAFreshStationImportsTheDemoCatalogue) {
    auto answer = transfer::seed_demo_data(state_, kVersion);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->imported_rows, 8u);
    EXPECT_FALSE(fs::exists(dir_ / "identity_pre_demo.json"));
    EXPECT_EQ(support::read_text(dir_ / "demo.flag"), "1");
    EXPECT_EQ(identity()["station_uuid"], "demo-0000-0000-0000-000000000001");
    EXPECT_EQ(Json::parse(support::read_text(dir_ / "identity.json"))["station_number"], "00");
    EXPECT_EQ(server_ip(), "127.0.0.1");
    EXPECT_EQ(count("nomenclature"), 3);
    EXPECT_EQ(count("operators"), 1);
    auto conn = operational::open_operational_db(dir_.path());
    auto milk = operational::query_json_rows(
        *conn,
        "SELECT is_fixed_weight, fixed_weight_grams, extra_data FROM nomenclature WHERE id = 3",
        {});
    EXPECT_EQ((*milk)[0].dump(),
              R"({"extra_data":"{\"price\":89}","fixed_weight_grams":1000.0,"is_fixed_weight":1})");
    // Tares are grams, as the station's own server sends them: a demo pack is net of its tray.
    auto tares =
        operational::query_json_rows(*conn, "SELECT id, weight FROM container ORDER BY id", {});
    ASSERT_TRUE(tares);
    EXPECT_EQ(Json(*tares).dump(), R"([{"id":1,"weight":15.0},{"id":2,"weight":240.0}])");
}

TEST(DemoDocument, LabelReadsAsALabelDocumentTheGeneratorsAccept) {
    Json document = transfer::demo_document(kVersion, "2024-01-01T00:00:00Z");
    const Json& structure = document["payload"]["labels"][0]["structure"];
    auto doc = generator::parse_label_doc(structure);
    ASSERT_TRUE(doc) << doc.error().text;
    EXPECT_TRUE(generator::validate_label_bounds(*doc));
    EXPECT_EQ(doc->canvas.widthCm, 5.8);
    EXPECT_EQ(doc->canvas.heightCm, 4.0);
    ASSERT_EQ(doc->elements.size(), 3u);
    const generator::LabelElement& barcode = doc->elements[2];
    EXPECT_EQ(barcode.type, "barcode");
    EXPECT_EQ(barcode.barcodeType, "code128");
    EXPECT_EQ(barcode.barcode_content(), "{{barcode}}");
    EXPECT_EQ(barcode.w, 50);
    EXPECT_EQ(barcode.h, 15);
}

TEST_F(DemoMode, RealIdentityIsKeptThroughTheDemoAndRestoredAfterIt) {
    import_real_station();
    Json real = identity();
    ASSERT_TRUE(transfer::seed_demo_data(state_, kVersion));
    std::string backup = support::read_text(dir_ / "identity_pre_demo.json");
    EXPECT_EQ(Json::parse(backup), real);
    ASSERT_TRUE(transfer::seed_demo_data(state_, kVersion));
    EXPECT_EQ(support::read_text(dir_ / "identity_pre_demo.json"), backup);

    auto answer = transfer::exit_demo_mode(state_, kVersion);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_TRUE(answer->restored);
    Json restored = identity();
    EXPECT_EQ(restored["station_uuid"], real["station_uuid"]);
    EXPECT_EQ(restored["station_number"], "07");
    EXPECT_EQ(server_ip(), "127.0.0.1");
    EXPECT_EQ(count("nomenclature"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "demo.flag"));
    EXPECT_FALSE(fs::exists(dir_ / "identity_pre_demo.json"));
    // The station takes its server's documents again, and only those.
    import_real_station();
    Json pushed_demo = transfer::demo_document(kVersion, "2024-05-14T06:00:00Z");
    auto refused = processor::import_unified_data(state_, kVersion, pushed_demo);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("Идентификация станции заблокирована"))
        << refused.error().text;
}

TEST_F(DemoMode, ExitWithoutBackupKeepsTheDemoRecords) {
    ASSERT_TRUE(transfer::seed_demo_data(state_, kVersion));
    auto answer = transfer::exit_demo_mode(state_, kVersion);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_FALSE(answer->restored);
    EXPECT_FALSE(fs::exists(dir_ / "identity.json"));
    EXPECT_FALSE(fs::exists(dir_ / "demo.flag"));
    EXPECT_EQ(count("nomenclature"), 3);
}

TEST_F(DemoMode, UnusableBackupsStopTheExit) {
    ASSERT_TRUE(transfer::seed_demo_data(state_, kVersion));
    support::write_text(dir_ / "identity_pre_demo.json", std::string(1'048'577, ' '));
    auto too_large = transfer::exit_demo_mode(state_, kVersion);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().text, "File is too large: 1048577 bytes (limit 1048576)");
    EXPECT_TRUE(fs::exists(dir_ / "demo.flag"));

    struct Case {
        std::string backup;
        std::string error;
    } cases[] = {
        {"{nope", "failed to parse pre-demo identity: "},
        {R"({"station_number":"07"})", "pre-demo identity has no station_uuid"},
        {R"({"station_uuid":"A","station_number":"7a"})",
         "Invalid unified data format: 'station.number' must be an integer or numeric string."},
    };
    for (const Case& c : cases) {
        support::write_text(dir_ / "identity_pre_demo.json", c.backup);
        auto exit = transfer::exit_demo_mode(state_, kVersion);
        ASSERT_FALSE(exit) << c.backup;
        EXPECT_TRUE(exit.error().text.starts_with(c.error)) << exit.error().text;
        EXPECT_TRUE(fs::exists(dir_ / "identity_pre_demo.json"));
    }
    EXPECT_EQ(count("nomenclature"), 3);
    support::write_text(dir_ / "identity_pre_demo.json",
                        R"({"station_uuid":"A","station_number":7})");
    auto exit = transfer::exit_demo_mode(state_, kVersion);
    ASSERT_TRUE(exit) << exit.error().text;
    EXPECT_EQ(identity()["station_number"], "07");
    // The demo's server address went with it: the station had no printer settings before.
    EXPECT_FALSE(fs::exists(dir_ / "printer-config.json"));
    EXPECT_EQ(server_ip(), "");
}

TEST_F(DemoMode, LeavingItPutsThePrinterSettingsBackAsTheyWere) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // printer-config.json before the demo, if any
    } cases[] = {
        {"no settings file", std::nullopt},
        {"a station server and a pack printer",
         R"({"serverIp":"line-server:5000","packPrinter":{"id":"pack","name":"Zebra","active":true,)"
         R"("connection":"tcp","protocol":"zpl","ip":"printer.line","port":9100,"dpi":203}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        persisted::PersistedState state{dir.path()};
        if (c.before) support::write_text(dir / "printer-config.json", *c.before);
        ASSERT_TRUE(transfer::seed_demo_data(state, kVersion));
        EXPECT_EQ(persisted::load_printer_config(state)["serverIp"], "127.0.0.1");
        // Entering again while in the demo keeps the settings of before the first entry.
        ASSERT_TRUE(transfer::seed_demo_data(state, kVersion));
        auto exit = transfer::exit_demo_mode(state, kVersion);
        ASSERT_TRUE(exit) << exit.error().text;
        if (c.before) {
            EXPECT_EQ(support::read_text(dir / "printer-config.json"), *c.before);
        } else {
            EXPECT_FALSE(fs::exists(dir / "printer-config.json"));
        }
        EXPECT_FALSE(fs::exists(dir / "printer_config_pre_demo.json"));
    }
}

// A working station: its catalogue and operators from its server, a pallet and box with two
// packs (the second without its label job, neither reported yet), a dismissed reminder, an
// answered pack request, a print job taken in, a queued label, an event, and the report cursor
// below the packs. Entering and leaving demo mode go as the station's commands take them: the
// reset that empties the database with its copy, then the seed or the exit.
class DemoKeepsRecords : public DemoMode {
  protected:
    void SetUp() override {
        auto summary = processor::import_unified_data(
            state_, kVersion,
            support::make_unified_document(
                {.products = 2, .containers = 2, .barcodes = 1, .labels = 1, .operators = 2}));
        ASSERT_TRUE(summary) << summary.error().text;
        sql("INSERT INTO pallet (number) VALUES ('P07-1');"
            "INSERT INTO boxes (pallete_id, number, nomenclature_id) VALUES (1, 'B07-1', 1);"
            "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "barcode_value, status, operator_uuid, operator_name) VALUES "
            "('U1', 1, 1, 1.25, 1.27, '2900001', 'Printed', 'op-1', 'Anna'), "
            "('U2', 1, 1, 0.75, 0.77, '2900002', 'Printed', 'op-1', 'Anna');"
            "INSERT INTO pack_requests VALUES ('req-2', 2, 0);"
            "INSERT INTO pack_label_dismissals (pack_id) VALUES (1);"
            "INSERT INTO pack_label_refusals (pack_id, reason) VALUES (2, 'label too costly');"
            "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity) "
            "VALUES (41, 1, 'Fillet', 12);"
            "INSERT INTO print_errors (event_uid, message, created_at) VALUES "
            "('ev-1', 'printer offline', '2024-05-14T06:00:00Z');"
            "INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('j-1', "
            "'queued', 'pack', 'tcp:printer.line:9100', 'zpl', 'tcp', 'record-pack:1', 'f', "
            "'{}', 'raw', '{}', x'5e58415e585a', 6, 1, 1)");
        support::write_text(
            dir_ / "report_state.json",
            R"({"lastPackId":0,"lastErrorId":0,"lastDeletedAt":"","lastDeletedId":0})");
        support::write_text(dir_ / "sequence-store.json", R"({"unit":2,"box":1,"pallet":1})");
        // The station's own devices, numbering and language, as its settings pages saved them
        // (and a scale file in the hand-written form a saved one never takes).
        support::write_text(dir_ / "scale-config.json",
                            R"({"type":"serial","protocolId":"cas-ad","path":"/dev/ttyUSB0",)"
                            R"("baudRate":9600,"stabilityCount":4})");
        ASSERT_TRUE(persisted::save_numbering_config(
            state_, {{"unit", {{"enabled", true}, {"length", 6}, {"prefix", "U7"}}},
                     {"box", {{"enabled", false}, {"length", 3}, {"prefix", ""}}},
                     {"pallet", {{"enabled", true}, {"length", 5}, {"prefix", "P"}}}}));
        Json printers = persisted::load_printer_config(state_);
        printers["serverIp"] = "line-server:5000";
        printers["language"] = "de";
        printers["packPrinter"] = {
            {"id", "pack"},      {"name", "Zebra"},      {"active", true}, {"connection", "tcp"},
            {"protocol", "zpl"}, {"ip", "printer.line"}, {"port", 9100},   {"dpi", 203}};
        ASSERT_TRUE(persisted::save_printer_config(state_, printers));
    }

  public:
    // The station's files and what this process's settings caches answer from them.
    std::string station_text(const persisted::PersistedState& state) {
        return station() +
               "\nnumbering as read: " + persisted::load_numbering_config(state).dump() +
               "\nprinters as read: " + persisted::load_printer_config(state).dump();
    }
    std::string station_text() { return station_text(state_); }

  protected:
    // The records and every settings file the demo may change in `dir`, as they stand.
    std::string station(const fs::path& dir) {
        std::string all = support::station_records(dir / "client_data.db");
        for (const char* name :
             {"identity.json", "printer-config.json", "report_state.json", "sequence-store.json",
              "scale-config.json", "numbering-config.json", "last-operator.json",
              "screen-products.json"}) {
            all += std::string("\n") + name + ": " +
                   (fs::exists(dir / name) ? support::read_text(dir / name) : "(none)");
        }
        return all;
    }
    std::string station() { return station(dir_.path()); }
    // Rows written by hand, counted in the totals as a reset counts the rows it puts back.
    void sql(const std::string& text) {
        auto conn = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(conn);
        auto done = conn->exec(text);
        ASSERT_TRUE(done) << done.error().text;
        auto counted = operational::recount_totals(*conn);
        ASSERT_TRUE(counted) << counted.error().text;
    }
    std::string records() { return support::station_records(dir_ / "client_data.db"); }
    common::Result<transfer::DemoSeeded> enter() {
        return transfer::enter_demo_mode(state_, kVersion, db_, [] { return common::ok(); });
    }
    common::Result<transfer::DemoExit> leave() {
        return transfer::leave_demo_mode(state_, kVersion, db_, [] { return common::ok(); });
    }
    // The demo at work: a pack of the demo product, its reminder dismissed, a job taken in,
    // a report that moved the cursor past the ids of the station's own packs, and every
    // settings page saved: the scale, the numbering, the devices, the printers, the language
    // and the login of the demo's operator (a file the station did not have).
    void work_in_the_demo() {
        ASSERT_TRUE(persisted::save_scale_config(state_, {{"type", "tcp"},
                                                          {"protocolId", "mettler-sics"},
                                                          {"host", "10.0.0.9"},
                                                          {"port", 4001},
                                                          {"pollingInterval", 100},
                                                          {"stabilityCount", 2}}));
        ASSERT_TRUE(persisted::save_numbering_config(
            state_, {{"unit", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}},
                     {"box", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}},
                     {"pallet", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}}}));
        Json printers = persisted::load_printer_config(state_);
        printers["packPrinter"]["ip"] = "demo-printer.line";
        printers["packPrinter"]["protocol"] = "tspl";
        printers["autoPrintOnStable"] = false;
        ASSERT_TRUE(persisted::save_printer_config(state_, printers));
        ASSERT_TRUE(persisted::store_language(state_, "uk"));
        support::write_text(dir_ / "last-operator.json", R"({"uuid":"demo-operator"})");
        support::write_text(dir_ / "screen-products.json", R"({"weighing":1,"fixed_weight":null})");
        sql("INSERT INTO pallet (number) VALUES ('P00-1');"
            "INSERT INTO boxes (pallete_id, number, nomenclature_id) VALUES (1, 'B00-1', 1);"
            "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status) VALUES ('D1', 1, 1, 0.5, 0.515, 'Printed');"
            "INSERT INTO pack_label_dismissals (pack_id) VALUES (2);"
            "INSERT INTO pack_label_refusals (pack_id, reason) VALUES (3, 'demo refusal');"
            "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity) "
            "VALUES (900, 1, 'Demo', 1)");
        support::write_text(dir_ / "sequence-store.json", R"({"unit":40,"box":9,"pallet":3})");
        support::write_text(
            dir_ / "report_state.json",
            R"({"lastPackId":9,"lastErrorId":0,"lastDeletedAt":"","lastDeletedId":0})");
    }

    operational::SharedDatabase db_ = *operational::open_shared_database(dir_.path());
};

TEST_F(DemoKeepsRecords, LeavingTheDemoBringsBackEveryRecordOfBefore) {
    const std::string before = records();
    const std::string station_before = station_text();
    const std::string cursor = support::read_text(dir_ / "report_state.json");
    const Json real = identity();
    auto entered = enter();
    ASSERT_TRUE(entered) << entered.error().text;
    EXPECT_EQ(count("pack") + count("boxes") + count("print_jobs") + count("pack_requests"), 0);
    EXPECT_EQ(count("operators"), 1);
    const std::string kept = support::read_text(dir_ / "records_pre_demo.db");
    work_in_the_demo();

    // Entering again while in the demo keeps the records of before the first entry.
    ASSERT_TRUE(enter());
    EXPECT_EQ(support::read_text(dir_ / "records_pre_demo.db"), kept);
    work_in_the_demo();

    auto left = leave();
    ASSERT_TRUE(left) << left.error().text;
    EXPECT_TRUE(left->restored);
    EXPECT_TRUE(left->records_restored);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(support::read_text(dir_ / "report_state.json"), cursor);
    EXPECT_EQ(identity(), real);
    EXPECT_EQ(station_text(), station_before);
    EXPECT_FALSE(fs::exists(dir_ / "identity_pre_demo.json"));
    EXPECT_FALSE(fs::exists(dir_ / "demo.flag"));
    for (std::string_view gone : transfer::kKeptDemoFiles) {
        EXPECT_FALSE(fs::exists(state_.file(gone))) << gone;
    }
}

TEST_F(DemoKeepsRecords, AnUnreadableCopyStopsTheExitAndStaysKept) {
    const std::string before = records();
    ASSERT_TRUE(enter());
    const std::string kept = support::read_text(dir_ / "records_pre_demo.db");
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"emptied to nothing", "", "no complete copy of the records in "},
        {"overwritten", std::string(8192, 'x'), "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::write_text(dir_ / "records_pre_demo.db", c.bytes);
        auto left = leave();
        ASSERT_FALSE(left);
        EXPECT_TRUE(left.error().text.starts_with(
            "the station's records of before the demo mode were not put back; they stay kept in "))
            << left.error().text;
        EXPECT_NE(left.error().text.find(c.cause), std::string::npos) << left.error().text;
        EXPECT_EQ(support::read_text(dir_ / "records_pre_demo.db"), c.bytes);
        EXPECT_TRUE(fs::exists(dir_ / "identity_pre_demo.json"));
        EXPECT_TRUE(fs::exists(dir_ / "report_state_pre_demo.json"));
    }
    // With the copy whole again, the exit goes through.
    support::write_text(dir_ / "records_pre_demo.db", kept);
    auto left = leave();
    ASSERT_TRUE(left) << left.error().text;
    EXPECT_EQ(records(), before);
}

// What the next start finds after a stop: the station as it was, or the demo whose exit gives
// it back. Either way the next round begins from the station as it was.
void expect_station_or_kept_demo(DemoKeepsRecords& test, const std::string& before,
                                 const persisted::PersistedState& state,
                                 const operational::SharedDatabase& db) {
    auto settled = transfer::settle_demo_switch(state, db);
    ASSERT_TRUE(settled) << settled.error().text;
    if (transfer::demo_mode_on(state)) {
        auto left = transfer::leave_demo_mode(state, kVersion, db, [] { return common::ok(); });
        ASSERT_TRUE(left) << left.error().text;
    }
    EXPECT_FALSE(transfer::demo_mode_on(state));
    for (std::string_view kept : transfer::kKeptDemoFiles) {
        EXPECT_FALSE(fs::exists(state.file(kept))) << kept;
    }
    EXPECT_EQ(test.station_text(state), before);
}

// The entry and the exit run in a child that is killed at a random instant of its run, over
// the whole length the run takes; the next start is this process opening the folder again
// (with settings read afresh, as a started program reads them).
TEST_F(DemoKeepsRecords, AKillAtAnyInstantOfTheEntryOrTheExitLosesNothing) {
    const std::string before = station_text();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto next_start = [&] {
        persisted::PersistedState started(dir_.path());
        expect_station_or_kept_demo(*this, before, started, db_);
    };
    enum class Half { entry, exit };
    auto run_child = [&](Half half) -> pid_t {
        pid_t pid = fork();
        if (pid == 0) {
            auto db = operational::open_shared_database(dir_.path());
            persisted::PersistedState state(dir_.path());
            auto stop = [] { return common::ok(); };
            bool ok =
                db && (half == Half::entry
                           ? transfer::enter_demo_mode(state, kVersion, *db, stop).has_value()
                           : transfer::leave_demo_mode(state, kVersion, *db, stop).has_value());
            _exit(ok ? 0 : 1);
        }
        return pid;
    };
    for (Half half : {Half::entry, Half::exit}) {
        SCOPED_TRACE(half == Half::entry ? "entry" : "exit");
        auto prepare = [&] {
            if (half == Half::exit) {
                ASSERT_TRUE(enter());
                work_in_the_demo();
            }
        };
        // How long one whole run takes here, uncut.
        prepare();
        const auto started = std::chrono::steady_clock::now();
        pid_t whole = run_child(half);
        int status = 0;
        ASSERT_EQ(waitpid(whole, &status, 0), whole);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        next_start();
        std::uniform_int_distribution<long> instant(0, span.count() * 5 / 4 + 1000);
        for (int round = 0; round < 15 && !HasFailure(); ++round) {
            prepare();
            pid_t child = run_child(half);
            std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
            kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            next_start();
        }
    }
}

// The entry and the exit on a data folder with 64 KiB, 4 KiB and nothing free, and with room for
// the copy of the records and a little more (so the entry fails further on): each either goes
// through or is refused with the station as it was (the demo, for a refused exit), and the
// next start finds the same. With room again, the exit gives every record and setting back.
TEST_F(DemoKeepsRecords, AFullDiskNeverCostsARecord) {
    struct Case {
        const char* name;
        std::uint64_t free;
        bool beyond_the_copy = false;  // `free` more than the database file takes
    } cases[] = {{"64 KiB free", 65536},
                 {"4 KiB free", 4096},
                 {"nothing free", 0},
                 {"room for the copy and 8 KiB", 8192, true},
                 {"room for the copy and 40 KiB", 40960, true}};
    auto stop = [] { return common::ok(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir scratch;
        support::SmallDisk disk(scratch.path(), 4 * 1024 * 1024);
        if (!disk.made()) GTEST_SKIP() << disk.why_not();
        const fs::path data = disk.path() / "data";
        {
            auto conn = operational::open_operational_db(dir_.path());
            ASSERT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE);"));
        }
        fs::create_directories(data);
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (entry.is_regular_file() && !entry.path().string().ends_with("-shm")) {
                fs::copy_file(entry.path(), data / entry.path().filename());
            }
        }
        const std::string before = station(data);
        persisted::PersistedState state(data);
        auto no_kept_files = [&] {
            for (std::string_view kept : transfer::kKeptDemoFiles) {
                EXPECT_FALSE(fs::exists(data / kept)) << kept;
            }
        };
        // The next start: a new connection settles what the last run left. On a disk too full
        // for the database to open, the station does not start at all.
        auto next_start = [&](bool room) {
            auto db = operational::open_shared_database(data);
            if (!db && !room) return;
            ASSERT_TRUE(db) << db.error().text;
            auto settled = transfer::settle_demo_switch(state, *db);
            ASSERT_TRUE(settled || !room) << settled.error().text;
        };
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half == 0 ? "entry" : "exit");
            if (half == 1) {
                disk.free_all();
                auto db = operational::open_shared_database(data);
                ASSERT_TRUE(transfer::enter_demo_mode(state, kVersion, *db, stop));
            }
            disk.leave_free(c.free +
                            (c.beyond_the_copy ? fs::file_size(data / "client_data.db") : 0));
            {
                auto db = operational::open_shared_database(data);
                if (!db) {
                    // Not even the database opens: nothing was changed.
                    EXPECT_EQ(half == 1, transfer::demo_mode_on(state));
                } else if (half == 0) {
                    auto entered = transfer::enter_demo_mode(state, kVersion, *db, stop);
                    if (!entered) {
                        EXPECT_FALSE(transfer::demo_mode_on(state));
                        no_kept_files();
                        EXPECT_EQ(station(data), before);
                    } else {
                        EXPECT_TRUE(transfer::demo_mode_on(state));
                    }
                } else {
                    auto left = transfer::leave_demo_mode(state, kVersion, *db, stop);
                    if (left) {
                        EXPECT_FALSE(transfer::demo_mode_on(state));
                        EXPECT_EQ(station(data), before);
                    }
                }
            }
            next_start(false);
            disk.free_all();
            next_start(true);
            if (transfer::demo_mode_on(state)) {
                auto db = operational::open_shared_database(data);
                auto left = transfer::leave_demo_mode(state, kVersion, *db, stop);
                ASSERT_TRUE(left) << left.error().text;
            }
            EXPECT_FALSE(transfer::demo_mode_on(state));
            no_kept_files();
            EXPECT_EQ(station(data), before);
        }
    }
}

}  // namespace
