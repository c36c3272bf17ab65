// Station-data maintenance, the network view and the update server version through the
// station's IPC.

#include "tests/support/fake_station_server.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unified_document.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

// Runs a real station program on a temporary folder of its own per test. Tests drive it with
// invoke() and call(), follow its events, and read the files and the database under data()
// directly, so a wrong reply and a wrong state on disk both show.
class StationCommands : public testing::Test {
  protected:
    // The identity has to be on disk before the program starts on the folder, and "st-real" is the
    // value later checks look for. A fatal failure here keeps the test body from running, so the
    // bodies may use station_ without checking it.
    void SetUp() override {
        // A real station identity before anything else.
        support::write_text(dir_ / "data" / "identity.json",
                            R"({"station_uuid":"st-real","station_number":"07"})");
        station_ = std::make_unique<support::WebviewStation>(kProgram, dir_.path());
        ASSERT_TRUE(station_->ready()) << station_->output();
    }
    // Asks the running station object for its folder, so it must not be called while station_ is
    // reset, as it is for a moment in a restart.
    fs::path data(const std::string& name) const { return station_->data_dir() / name; }
    // A demo's end refused because the kept records cannot come back: it says so, the station
    // stays in the demo and the copy stays as it is for another try.
    void expect_records_stay_kept(const nlohmann::ordered_json& refused, const std::string& copy) {
        EXPECT_EQ(refused["value"]["success"], false);
        // Compares the beginning alone, since the message goes on after "in " with text this check
        // leaves open.
        EXPECT_TRUE(refused["value"]["message"].get<std::string>().starts_with(
            "the station's records of before the demo mode were not put back; they stay kept "
            "in "))
            << refused.dump();
        EXPECT_EQ(station_->invoke("desktop_demo_status")["value"]["isDemo"], true);
        // Byte equality, not mere existence: a refused attempt that rewrote or shortened the copy
        // would spoil the next try.
        EXPECT_EQ(support::read_text(data("records_pre_demo.db")), copy);
    }

    // The station's row, its operator and product, a pallet and box with two packs, a job.
    static void add_working_station(const fs::path& db) {
        // The pallet and the box go in without ids and are then referred to as 1, so this counts
        // on a database where they are the first rows of their tables. For the same reason the
        // packs U1 and U2 can be addressed as 1 and 2 afterwards.
        commands_test::exec_sql(
            db,
            "INSERT INTO station (uuid, number, name) VALUES ('st-real', 7, 'Line 7');"
            "INSERT INTO operators (uuid, full_name, short_code) VALUES ('op-anna', 'Анна', 'A1');"
            "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (5, 'Fillet', 'F-5', 7);"
            "INSERT INTO pallet (number) VALUES ('P07-1');"
            "INSERT INTO boxes (pallete_id, number, nomenclature_id) VALUES (1, 'B07-1', 5);"
            "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "barcode_value, status, operator_uuid, operator_name) VALUES ('U1', 1, 5, 1.25, 1.27, "
            "'2900001', 'Printed', 'op-anna', 'Анна'), ('U2', 1, 5, 0.75, 0.77, '2900002', "
            "'Printed', 'op-anna', 'Анна');"
            "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity) VALUES "
            "(41, 5, 'Fillet', 12);");
    }

    // Declared before station_ because members are destroyed in reverse order: the station object
    // goes first and the folder it works in after it.
    support::TempDir dir_;
    std::unique_ptr<support::WebviewStation> station_;
};

TEST_F(StationCommands, DemoDataComesAndGoesAndKeepsTheRealIdentity) {
    auto seeded = station_->invoke("desktop_seed_demo_data");
    ASSERT_EQ(seeded["value"]["success"], true) << seeded.dump();
    EXPECT_EQ(seeded["value"]["message"], "Демо-данные загружены");
    ASSERT_TRUE(station_->wait_event("data-updated", 60s));
    // Comparing the dumped reply pins the whole envelope, so an extra or renamed key fails as well
    // as a wrong value.
    EXPECT_EQ(station_->invoke("desktop_demo_status").dump(),
              R"({"ok":true,"value":{"isDemo":true}})");
    EXPECT_EQ(station_->invoke("desktop_list_operators")["value"]["operators"].size(), 1u);
    EXPECT_TRUE(fs::exists(data("identity_pre_demo.json")));

    // A second seeding keeps the identity kept aside by the first.
    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    // By now the active identity is the demo's. Had the second seeding copied it aside again,
    // "st-real" would be gone from the file and the exit would have nothing real to restore.
    EXPECT_NE(support::read_text(data("identity_pre_demo.json")).find("st-real"),
              std::string::npos);

    auto left = station_->invoke("desktop_exit_demo");
    EXPECT_EQ(left["value"]["restored"], true) << left.dump();
    EXPECT_EQ(left["value"]["message"], "Реальная идентификация восстановлена");
    EXPECT_EQ(station_->invoke("desktop_demo_status")["value"]["isDemo"], false);
    EXPECT_EQ(station_->invoke("desktop_get_identity")["value"]["station_uuid"], "st-real");
    // This station had no products before the demo, so zero means that the demo's own were
    // removed.
    EXPECT_EQ(station_->invoke("desktop_get_products")["value"].size(), 0u);
    EXPECT_FALSE(fs::exists(data("identity_pre_demo.json")));
}

// Every settings page saved during the demo: after the exit every settings file is the
// station's own again, byte for byte (one it did not have is gone), the commands read them so,
// and the scale weighs on the station's own connection again.
TEST_F(StationCommands, SettingsSavedDuringTheDemoAreTheStationsOwnAfterIt) {
    using Json = nlohmann::json;
    // A reply without an "ok" key counts as a failure instead of throwing.
    auto ok = [](const nlohmann::ordered_json& reply) { return reply.value("ok", false); };
    // The station's own values differ from those saved later in the demo: simulator against tcp,
    // prefix U7 with length 6 against D with length 4, "de" against "uk". A setting left over from
    // the demo therefore cannot pass for the station's own.
    ASSERT_TRUE(ok(station_->call("desktop_save_scale_config",
                                  Json{{"type", "simulator"}, {"protocolId", "simulator"}})));
    const Json numbering = {{"unit", {{"enabled", true}, {"length", 6}, {"prefix", "U7"}}},
                            {"box", {{"enabled", false}, {"length", 3}, {"prefix", ""}}},
                            {"pallet", {{"enabled", false}, {"length", 3}, {"prefix", ""}}}};
    ASSERT_TRUE(ok(station_->call("desktop_save_numbering_config", numbering)));
    ASSERT_TRUE(ok(station_->call("desktop_set_language", Json{{"language", "de"}})));
    const char* files[] = {"scale-config.json", "numbering-config.json", "printer-config.json",
                           "last-operator.json"};
    // An empty optional records that the file did not exist, which is a different state from an
    // empty file and is checked differently after the exit.
    std::map<std::string, std::optional<std::string>> before;
    for (const char* name : files) {
        before[name] =
            fs::exists(data(name)) ? std::optional(support::read_text(data(name))) : std::nullopt;
    }
    // Makes sure that at least one file is absent beforehand. Without it the branch below that
    // expects a file to be gone might never run, and the test would still pass.
    ASSERT_FALSE(before["last-operator.json"]);
    const auto numbering_before = station_->invoke("desktop_get_numbering_config")["value"];

    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    const auto demo_operator =
        station_->invoke("desktop_list_operators")["value"]["operators"][0]["uuid"];
    (void)station_->call("desktop_session_set", {{"uuid", demo_operator}, {"pin", "1234"}});
    // Nothing has to answer on this address: the check below reads the configured connection type
    // and no weight.
    ASSERT_TRUE(ok(station_->call(
        "desktop_save_scale_config",
        Json{{"type", "tcp"}, {"protocolId", "generic"}, {"host", "127.0.0.1"}, {"port", 9}})));
    ASSERT_TRUE(
        ok(station_->call("desktop_save_numbering_config",
                          Json{{"unit", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}},
                               {"box", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}},
                               {"pallet", {{"enabled", true}, {"length", 4}, {"prefix", "D"}}}})));
    ASSERT_TRUE(ok(station_->call("desktop_set_language", Json{{"language", "uk"}})));
    // Proves that the demo's scale setting took effect. Otherwise finding the simulator again
    // after the exit could just mean that the save had been ignored.
    EXPECT_EQ(station_->invoke("desktop_scale_summary")["value"]["connectionType"], "tcp");

    auto left = station_->invoke("desktop_exit_demo");
    ASSERT_EQ(left["value"]["restored"], true) << left.dump();
    for (const char* name : files) {
        SCOPED_TRACE(name);
        if (before[name]) {
            ASSERT_TRUE(fs::exists(data(name)));
            EXPECT_EQ(support::read_text(data(name)), *before[name]);
        } else {
            EXPECT_FALSE(fs::exists(data(name)));
        }
    }
    // Asks the command in addition to the file: a station that put the file back but went on with
    // the demo's values in memory would pass the byte comparison and fail here.
    EXPECT_EQ(station_->invoke("desktop_get_numbering_config")["value"], numbering_before);
    EXPECT_EQ(station_->invoke("desktop_get_printer_config")["value"]["language"], "de");
    const auto scale = station_->invoke("desktop_scale_summary")["value"];
    EXPECT_EQ(scale["protocolId"], "simulator") << scale.dump();
}

TEST_F(StationCommands, FailedDemoExitLeavesTheDataAsItWas) {
    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    // The seeding's event is awaited before the exit is tried, so that it is already counted when
    // the events are added up below.
    ASSERT_TRUE(station_->wait_event("data-updated", 60s));
    const auto products = station_->invoke("desktop_get_products")["value"];
    ASSERT_FALSE(products.empty());
    // The kept identity is damaged: leaving the demonstration fails after the reset.
    support::write_text(data("identity_pre_demo.json"), "{not json");

    auto left = station_->invoke("desktop_exit_demo");
    // The command itself is answered normally; the refusal is carried by "success" and "message"
    // inside the value.
    ASSERT_EQ(left["ok"], true);
    EXPECT_EQ(left["value"]["success"], false);
    EXPECT_TRUE(left["value"]["message"].get<std::string>().starts_with(
        "failed to parse pre-demo identity: "))
        << left.dump();
    // Events arrive after the call that causes them, so the stream is given time before counting.
    // Counting at once could miss an event wrongly sent by the failed exit.
    station_->settle();
    // The one event is the seeding's. A second would tell the page to reload data that did not
    // change.
    EXPECT_EQ(station_->events("data-updated").size(), 1u);

    // Database, marker and files are those of before the call.
    EXPECT_EQ(station_->invoke("desktop_get_products")["value"], products);
    EXPECT_EQ(station_->invoke("desktop_demo_status")["value"]["isDemo"], true);
    EXPECT_EQ(support::read_text(data("identity_pre_demo.json")), "{not json");
    // A failed exit must not leave its working snapshot of the database behind either.
    EXPECT_FALSE(fs::exists(data(".maintenance-snapshot.db")));
}

// A working station enters the demo and leaves it: what it recorded is there again, and the rail
// shows the operator who was at work, or nobody when the demo's operator was logged in.
TEST_F(StationCommands, LeavingTheDemoGivesBackTheRecordsAndTheOperatorOfBefore) {
    const fs::path db = data("client_data.db");
    add_working_station(db);
    auto logged_in = station_->call("desktop_session_set", {{"uuid", "op-anna"}, {"pin", ""}});
    ASSERT_EQ(logged_in["value"]["ok"], true) << logged_in.dump();
    // Taken after the login and before the demo, this text is the reference for both round trips
    // through the demo below.
    const std::string before = support::station_records(db);

    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    // table_rows writes a heading for a table even when it has no rows, so two bare headings mean
    // that both tables are empty in the demo.
    EXPECT_EQ(support::table_rows(db, {"pack", "print_jobs"}), "pack:\nprint_jobs:\n");
    const std::string kept = support::read_text(data("records_pre_demo.db"));
    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    // The second seeding finds demo records in the database. Copying those over the kept file
    // would lose the station's real ones, so the file must be unchanged to the byte.
    EXPECT_EQ(support::read_text(data("records_pre_demo.db")), kept);

    // A damaged copy: the exit says so and changes nothing; the copy stays for another try.
    support::write_text(data("records_pre_demo.db"), std::string(8192, 'x'));
    // 8192 letters x are no SQLite database, so the copy exists but cannot be read back. The same
    // text is passed as the expected content, to show that the exit did not touch it.
    expect_records_stay_kept(station_->invoke("desktop_exit_demo"), std::string(8192, 'x'));
    EXPECT_EQ(station_->invoke("desktop_list_operators")["value"]["operators"].size(), 1u);

    // The good bytes saved earlier stand in for a repaired copy: the same exit that was refused a
    // moment ago now has to succeed, so the refusal left nothing that blocks a retry.
    support::write_text(data("records_pre_demo.db"), kept);
    auto left = station_->invoke("desktop_exit_demo");
    ASSERT_EQ(left["value"]["success"], true) << left.dump();
    EXPECT_EQ(support::station_records(db), before);
    EXPECT_FALSE(fs::exists(data("records_pre_demo.db")));
    EXPECT_EQ(station_->invoke("desktop_session_get")["value"]["uuid"], "op-anna");
    EXPECT_EQ(station_->invoke("desktop_get_identity")["value"]["station_uuid"], "st-real");

    // The demo's operator at work when the demo ends: nobody is logged in after it.
    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    ASSERT_EQ(station_->call("desktop_session_set",
                             {{"uuid", "demo-operator"}, {"pin", ""}})["value"]["ok"],
              true);
    // Events come over the stream a moment after the call that makes them: the logout is the
    // event after the login's own, not after the count seen when the exit is asked.
    std::size_t login = 0;
    // Walks the events by index until the demo operator's login and leaves that index in login. If
    // the login is event 3, the logout is awaited as event 4. The is_object() test comes first
    // because a logout has a null payload, and value() throws on anything but an object.
    for (;; ++login) {
        auto changed = station_->wait_event("session-changed", 60s, login);
        ASSERT_TRUE(changed);
        if (changed->payload.is_object() && changed->payload.value("uuid", "") == "demo-operator")
            break;
    }
    ASSERT_EQ(station_->invoke("desktop_exit_demo")["value"]["success"], true);
    EXPECT_EQ(station_->invoke("desktop_session_get")["value"], nullptr);
    auto logged_out = station_->wait_event("session-changed", 60s, login + 1);
    ASSERT_TRUE(logged_out);
    EXPECT_TRUE(logged_out->payload.is_null()) << logged_out->payload.dump();
    // The second stay in the demo ended by a different path, with the demo's operator logged in,
    // and must give back the same records as the first.
    EXPECT_EQ(support::station_records(db), before);
}

// Real data arriving in the demo ends it as its exit does: the station's records come back
// first and the import lands on them; a copy that cannot come back stops the import.
TEST_F(StationCommands, AnImportInTheDemoBringsBackTheRecordsBeforeItLands) {
    const fs::path db = data("client_data.db");
    commands_test::exec_sql(
        db,
        "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (5, 'Fillet', 'F-5', 7);"
        "INSERT INTO pallet (number) VALUES ('P07-1');"
        "INSERT INTO boxes (pallete_id, number, nomenclature_id) VALUES (1, 'B07-1', 5);"
        "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "barcode_value, status) VALUES ('U1', 1, 5, 1.25, 1.27, '2900001', 'Printed');");
    // Just the packs are compared across the import, because the document brings products and
    // operators of its own and those tables may rightly change.
    const std::string packs = support::table_rows(db, {"pack"});
    support::UnifiedDocumentShape shape;
    shape.products = 2;
    shape.operators = 1;
    // The document names the same station as the identity file, so the identity check at the end
    // expects "st-real" both from the restored identity and from the import.
    shape.station_uuid = "st-real";
    const fs::path update = dir_ / "media/update.mks";
    support::write_text(update, support::make_unified_document(shape).dump());

    ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
    const std::string kept = support::read_text(data("records_pre_demo.db"));
    support::write_text(data("records_pre_demo.db"), std::string(8192, 'x'));
    // The import has to be refused in the same words as the exit, with the demo still on and the
    // damaged copy untouched.
    expect_records_stay_kept(station_->call("desktop_offline_import", update.string()),
                             std::string(8192, 'x'));

    support::write_text(data("records_pre_demo.db"), kept);
    auto imported = station_->call("desktop_offline_import", update.string());
    ASSERT_EQ(imported["value"]["success"], true) << imported.dump();
    EXPECT_EQ(station_->invoke("desktop_demo_status")["value"]["isDemo"], false);
    EXPECT_FALSE(fs::exists(data("records_pre_demo.db")));
    // The pack recorded before the demo is there after the import, which shows that the records
    // came back and that the import did not overwrite them.
    EXPECT_EQ(support::table_rows(db, {"pack"}), packs);
    // Two is the product count set in the shape above; demo products left behind would raise it.
    EXPECT_EQ(station_->invoke("desktop_get_products")["value"].size(), 2u);
    EXPECT_EQ(station_->invoke("desktop_get_identity")["value"]["station_uuid"], "st-real");
}

// The program itself killed at random instants of a demo's entry and of its exit, and started
// again on the same folder: it is the station with every record and setting of before, or the
// demo whose exit gives them back.
TEST_F(StationCommands, AKillOfTheProgramDuringTheDemoEntryOrExitLosesNothing) {
    const fs::path db = data("client_data.db");
    add_working_station(db);
    // Pack 2 is U2, the second one the helper inserts. The row gives the refusals table content,
    // so losing that table in a kill would be noticed.
    commands_test::exec_sql(
        db, "INSERT INTO pack_label_refusals (pack_id, reason) VALUES (2, 'label too costly');");
    auto saved = station_->call("desktop_save_printer_config", {{"serverIp", "10.0.0.7:8000"}});
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    // Every record but the station's own runtime events, which each start and stop adds to.
    auto station_state = [&] {
        // Joins the rows of the tables and the raw text of both settings files into one string, so
        // a single comparison covers them all. A table added to the station's records has to be
        // listed here to be covered.
        return support::table_rows(
                   db, {"pack", "pack_requests", "pack_label_dismissals", "pack_label_refusals",
                        "boxes", "pallet", "print_jobs", "printer_delivery_jobs", "operators",
                        "nomenclature", "container", "barcodes", "labels", "station",
                        "operational_totals"}) +
               support::read_text(data("identity.json")) +
               support::read_text(data("printer-config.json"));
    };
    const std::string before = station_state();
    auto restart = [&] {
        // The old station object is dropped before the new one is made, so that two programs never
        // work on the same folder.
        station_.reset();
        station_ = std::make_unique<support::WebviewStation>(kProgram, dir_.path());
        ASSERT_TRUE(station_->ready()) << station_->output();
    };
    auto back_to_the_station = [&] {
        // An ASSERT inside a lambda leaves just that lambda. The callers wrap these helpers in
        // ASSERT_NO_FATAL_FAILURE so that the test stops too.
        ASSERT_NO_FATAL_FAILURE(restart());
        // Both outcomes of a kill are allowed here: the station itself, or a demo that can still
        // be left normally. After this step the two must look the same.
        if (station_->invoke("desktop_demo_status")["value"]["isDemo"] == true) {
            auto left = station_->invoke("desktop_exit_demo");
            ASSERT_EQ(left["value"]["success"], true) << left.dump();
        }
        // Neither a marker nor a kept copy may remain once the station is itself again; a leftover
        // could be taken for an unfinished demo at a later start.
        for (std::string_view kept : {"demo.flag", "demo.entering", "demo.leaving",
                                      "records_pre_demo.db", "identity_pre_demo.json"}) {
            EXPECT_FALSE(fs::exists(data(std::string(kept)))) << kept;
        }
        EXPECT_EQ(station_state(), before);
    };
    const unsigned seed = std::random_device{}();
    // Shows the seed with a failure, so the same delays can be drawn again. The exact point of the
    // kill still depends on how the system schedules the processes.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const char* command : {"desktop_seed_demo_data", "desktop_exit_demo"}) {
        SCOPED_TRACE(command);
        const bool exit = std::string_view(command) == "desktop_exit_demo";
        auto prepare = [&] {
            // The entry starts from the station itself, while the exit needs a demo to leave, so
            // the demo is seeded first for that command alone.
            if (exit) {
                ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
            }
        };
        // How long the whole command takes here, uncut.
        ASSERT_NO_FATAL_FAILURE(prepare());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(station_->invoke(command)["value"]["success"], true);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        ASSERT_NO_FATAL_FAILURE(back_to_the_station());
        // The range runs a quarter past the measured time: for 400000 microseconds the delays go
        // from 0 to 500000. Some kills thus land before the command begins its work, most within
        // it, and some around or after its end.
        std::uniform_int_distribution<long> instant(0, span.count() * 5 / 4);
        // Stops after the first failed round, since the next one would start from a state that is
        // already wrong.
        for (int round = 0; round < 6 && !HasFailure(); ++round) {
            ASSERT_NO_FATAL_FAILURE(prepare());
            // The request waits for its answer, so it is sent from a second thread while this one
            // times the kill. The reply is dropped because the program may die before giving it.
            std::thread asked([&] { (void)station_->post(command, "{}"); });
            std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
            // SIGKILL cannot be caught, so the program gets no chance to tidy up and the files
            // stay as that instant left them.
            station_->send_signal(SIGKILL);
            // The thread still uses station_, which the restart replaces, so it has to end first.
            // Destroying a thread that was not joined would also terminate the test program.
            asked.join();
            ASSERT_NO_FATAL_FAILURE(back_to_the_station());
        }
    }
}

TEST_F(StationCommands, NetworkViewAndConnectionTest) {
    EXPECT_EQ(station_->call("desktop_set_app_mode", "Station").dump(),
              R"({"error":"unsupported discovery mode: Station","ok":false})");
    // The mode is set here and shows up as "mode":"server" in the summary below, so this call has
    // to come first.
    EXPECT_EQ(station_->call("desktop_set_app_mode", "server").dump(),
              R"({"ok":true,"value":null})");
    // A number is turned down while the argument is read, with a different message from a string
    // that names no known mode.
    EXPECT_EQ(
        station_->call("desktop_set_app_mode", 5).dump(),
        R"({"error":"invalid args `payload` for command `desktop_set_app_mode`: invalid type: integer `5`, expected a string","ok":false})");
    auto summary = station_->invoke("desktop_network_summary")["value"];
    EXPECT_EQ(
        summary.dump(),
        R"({"status":"disconnected","mode":"server","workerRunning":true,"httpTimeoutMs":3000,"discoveryIntervalMs":3000,"discoveryDatagramLimit":4096})");
    EXPECT_EQ(station_->invoke("desktop_get_server_status").dump(),
              R"({"ok":true,"value":"disconnected"})");
    auto ingress = station_->invoke("desktop_ingress_summary")["value"];
    // The port is left open; just the bind address on all interfaces is fixed.
    EXPECT_TRUE(ingress["bindAddress"].get<std::string>().starts_with("0.0.0.0:")) << ingress;
    EXPECT_EQ(ingress["workerRunning"], true);

    EXPECT_EQ(station_->invoke("desktop_renderer_ready").dump(), R"({"ok":true,"value":null})");
    auto found = station_->wait_event("discovery-event", 60s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->payload, (Json{{"type", "server-found"}, {"status", "disconnected"}}));
    auto updated = station_->wait_event("server-status-updated", 60s);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->payload, (Json{{"status", "disconnected"}}));

    support::FakeStationServer server;
    server.set_ping_reply(200, R"({"status":"online","server_version":"1.1.23"})");
    // A blank address is not an error of the command: it answers ok with the value false.
    EXPECT_EQ(station_->call("desktop_sync_data", "   ").dump(), R"({"ok":true,"value":false})");
    EXPECT_EQ(station_->call("desktop_sync_data", server.address()).dump(),
              R"({"ok":true,"value":true})");
    ASSERT_FALSE(server.requests().empty());
    // The request carries the identity written in SetUp, so the server can tell which station is
    // asking.
    EXPECT_EQ(server.requests().back().station_uuid, "st-real");

    // The update screen's server version comes from the configured server address.
    auto before = station_->invoke("desktop_updater_refresh_server_version");
    // The sync above got the address as an argument and did not store it, so the fake server is
    // running but not configured yet. The refresh still succeeds and reports offline with a null
    // version.
    EXPECT_EQ(before.dump(),
              R"({"ok":true,"value":{"success":true,"online":false,"serverVersion":null}})");
    auto saved = station_->call("desktop_save_printer_config", {{"serverIp", server.address()}});
    ASSERT_EQ(saved.dump(), R"({"ok":true,"value":null})");
    auto config_event = station_->wait_event("printer-config-updated", 60s);
    ASSERT_TRUE(config_event);
    // The event carries what was saved, here the single key, and not a full set of settings.
    EXPECT_EQ(config_event->payload, (Json{{"serverIp", server.address()}}));
    EXPECT_EQ(station_->invoke("desktop_updater_refresh_server_version").dump(),
              R"({"ok":true,"value":{"success":true,"online":true,"serverVersion":"1.1.23"}})");
}

TEST_F(StationCommands, BackupsRollbackAndOfflineInstallAnswerObjects) {
    EXPECT_EQ(station_->invoke("desktop_updater_list_backups").dump(), R"({"ok":true,"value":[]})");
    // An id shaped like a path is refused as invalid, with a message unlike that of a well-formed
    // id that matches no backup.
    EXPECT_EQ(station_->call("desktop_updater_rollback", "../x").dump(),
              R"({"ok":true,"value":{"message":"invalid backup id","success":false}})");
    EXPECT_EQ(station_->call("desktop_updater_rollback", "nope").dump(),
              R"({"ok":true,"value":{"message":"Backup not found: nope","success":false}})");
    EXPECT_EQ(station_->call("desktop_updater_rollback", 7)["ok"], false);
    EXPECT_EQ(station_->invoke("desktop_updater_install_offline").dump(),
              R"({"ok":true,"value":{"cancelled":true,"message":"Отменено","success":false}})");
    // The file really exists, so the refusal below is about its type and not about a missing path.
    support::write_text(dir_ / "media/update.zip", "PK");
    EXPECT_EQ(
        station_->call("desktop_updater_install_offline", (dir_ / "media/update.zip").string())
            .dump(),
        R"({"ok":true,"value":{"message":"Ожидается установщик .exe или .msi","success":false}})");
    // None of the refused calls above may have begun a backup, not even by creating the folder.
    EXPECT_FALSE(fs::exists(station_->data_dir() / "backups"));
}

TEST_F(StationCommands, UpdateInstallWithoutCheckIsRefusedWithoutBackup) {
    // Here the refusal is an error of the command, with ok false, unlike the offline install,
    // which answers ok and puts success false in the value.
    EXPECT_EQ(station_->invoke("desktop_updater_install").dump(),
              R"({"error":"Нет подготовленного обновления.","ok":false})");
    EXPECT_FALSE(fs::exists(station_->data_dir() / "backups"));
}

TEST_F(StationCommands, LanguageChangeWritesOnlyTheLanguageKey) {
    // Starts from the full settings and changes two of them, so that there are values besides the
    // language that a careless rewrite of the file would lose.
    Json settings = station_->invoke("desktop_get_printer_config")["value"];
    settings["packPrinter"]["name"] = "Line 3";
    settings["serverIp"] = "10.0.0.9";
    ASSERT_EQ(station_->call("desktop_save_printer_config", settings)["ok"], true);

    EXPECT_EQ(station_->call("desktop_set_language", {{"language", "de"}}).dump(),
              R"({"ok":true,"value":null})");
    const Json stored = Json::parse(support::read_text(data("printer-config.json")));
    EXPECT_EQ(stored["language"], "de");
    EXPECT_EQ(stored["packPrinter"]["name"], "Line 3");
    EXPECT_EQ(stored["serverIp"], "10.0.0.9");
    // Index 1 is the second event: index 0 belongs to the save of the settings above.
    auto event = station_->wait_event("printer-config-updated", 60s, 1);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, stored);
    EXPECT_EQ(station_->invoke("desktop_get_printer_config")["value"]["language"], "de");

    // Three ways to give no language string: a wrong type under the key, no key at all, and a bare
    // string where an object is expected.
    for (const Json& refused : {Json{{"language", 5}}, Json::object(), Json("de")}) {
        EXPECT_EQ(station_->call("desktop_set_language", refused).dump(),
                  R"({"error":"language must be a string","ok":false})")
            << refused;
    }
    station_->settle();
    // One event from the save and one from the accepted language change; the three refused calls
    // add none and, as the next check shows, leave the file alone.
    EXPECT_EQ(station_->events("printer-config-updated").size(), 2u);
    EXPECT_EQ(Json::parse(support::read_text(data("printer-config.json"))), stored);
}

}  // namespace
