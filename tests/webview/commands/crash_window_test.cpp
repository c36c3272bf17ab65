// The record-and-print road of the page, killed (SIGKILL) at random moments: a pack that was
// committed but whose label job never reached the durable queue must be shown to the operator
// after the restart (and is listed in its own run already), one whose label the kill cut off
// on its way is shown as one that may be on paper, and a record repeated under its request key
// must not record the pack twice. A few dozen crashes keep the run short; the seed is printed so a
// failure repeats.

#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

std::int64_t count(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            n = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return n;
}

Json label_request(int printer_port, std::int64_t pack_id) {
    return {{"config",
             {{"id", "pack"},
              {"name", "Pack printer"},
              {"connection", "tcp"},
              {"ip", "127.0.0.1"},
              {"port", printer_port},
              {"protocol", "zpl"},
              {"jobIdempotencyKey", "record-pack:" + std::to_string(pack_id)}}},
            {"doc",
             {{"canvas", {{"width", 400}, {"height", 300}}},
              {"elements", Json::array({{{"id", "t"},
                                         {"type", "text"},
                                         {"x", 10},
                                         {"y", 10},
                                         {"w", 300},
                                         {"h", 24},
                                         {"text", "Net {{weight}} kg"}}})}}},
            {"data", {{"weight", "1.250"}}}};
}

// Each record its own number, as the page numbers them: a resend is known by its key.
Json pack_record(const std::string& request_key) {
    return {{"number", "U-" + request_key}, {"box_number", "1"},    {"nomenclature_id", 5},
            {"weight_netto", 1.25},         {"weight_brutto", 1.3}, {"barcode_value", "2000"},
            {"request_key", request_key}};
}

TEST(CrashWindow, EveryRecordedPackEndsWithALabelJobOrTheOperatorNoticeAndNoneTwice) {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    const fs::path db = dir / "data/client_data.db";
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::optional<std::string> unanswered;  // the request key whose reply the crash took
    std::set<std::string> keys;

    for (int round = 0; round < 30; ++round) {
        support::WebviewStation station(kProgram, dir.path());
        ASSERT_TRUE(station.ready()) << station.output();
        if (round == 0) {
            commands_test::exec_sql(db,
                                    "INSERT INTO station (uuid, number, name) VALUES ('st-1', 7, "
                                    "'Line 7'); INSERT INTO nomenclature (id, name, article, "
                                    "exp_date) VALUES (5, 'Fillet', 'F-5', 7);");
        }
        // The page repeats the record whose reply it never got, under the same key.
        if (unanswered) {
            auto repeated = station.call("desktop_record_pack", pack_record(*unanswered));
            ASSERT_EQ(repeated["value"]["success"], true) << repeated.dump();
            unanswered.reset();
            // With the answer in hand the page goes on to print, as after any record.
            auto sent = station.call(
                "desktop_printer_generate_and_send",
                label_request(printer.port(), repeated["value"]["packId"].get<std::int64_t>()));
            ASSERT_EQ(sent["ok"], true) << sent.dump();
        }
        // Everything the last crash left: each pack has its label job or is on the notice (a
        // label the kill cut off on its way to the printer is both: it may be on paper).
        auto notice = station.invoke("desktop_get_unlabelled_packs")["value"]["labels"];
        const auto packs = count(db, "SELECT COUNT(*) FROM pack");
        const auto labelled = count(db,
                                    "SELECT COUNT(*) FROM pack p WHERE EXISTS (SELECT 1 FROM "
                                    "printer_delivery_jobs j WHERE j.idempotency_key = "
                                    "'record-pack:' || p.id)");
        const auto without_job = std::count_if(notice.begin(), notice.end(), [](const Json& pack) {
            return pack["label_job"].is_null();
        });
        ASSERT_EQ(labelled + static_cast<std::int64_t>(without_job), packs) << notice.dump();
        // None twice: one pack per request key that was ever sent.
        // (The station remembers the newest 1,000 request keys.)
        EXPECT_EQ(std::min<std::int64_t>(packs, 1000),
                  count(db, "SELECT COUNT(*) FROM pack_requests"));
        EXPECT_LE(packs, static_cast<std::int64_t>(keys.size()));
        // The operator prints what the notice shows without a job, under the pack's own key; a
        // label that may be on paper is looked for at the printer (here: found) and declined.
        for (const auto& pack : notice) {
            if (!pack["label_job"].is_null()) {
                ASSERT_FALSE(pack["label_uncertain"].is_null()) << pack.dump();
                auto declined = station.call("desktop_dismiss_owed_label",
                                             Json{{"labelKey", pack["label_key"]}});
                ASSERT_EQ(declined["ok"], true) << declined.dump();
                continue;
            }
            auto sent = station.call("desktop_printer_generate_and_send",
                                     label_request(printer.port(), pack["id"].get<std::int64_t>()));
            ASSERT_EQ(sent["ok"], true) << sent.dump();
        }
        EXPECT_TRUE(station.invoke("desktop_get_unlabelled_packs")["value"]["labels"].empty());
        // A pack of this run without its label job is owed from its record on: the notice lists
        // it at once, as not sent, whichever page recorded it.
        if (round == 0) {
            auto fresh = station.call("desktop_record_pack", pack_record("no-label"));
            ASSERT_EQ(fresh["value"]["success"], true) << fresh.dump();
            keys.insert("no-label");
            auto listed = station.invoke("desktop_get_unlabelled_packs")["value"]["labels"];
            ASSERT_EQ(listed.size(), 1u) << listed.dump();
            EXPECT_EQ(listed[0]["label_unsent"], "not-sent") << listed.dump();
        }

        std::uniform_int_distribution<int> delay_ms(0, 120);
        std::thread killer([&station, wait = delay_ms(random)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            station.send_signal(SIGKILL);
        });
        for (int i = 0;; ++i) {
            const std::string key = "w-" + std::to_string(round) + "-" + std::to_string(i);
            keys.insert(key);
            auto recorded = station.call("desktop_record_pack", pack_record(key));
            if (recorded.is_null()) {
                unanswered = key;
                break;
            }
            ASSERT_EQ(recorded["value"]["success"], true) << recorded.dump();
            auto sent = station.call(
                "desktop_printer_generate_and_send",
                label_request(printer.port(), recorded["value"]["packId"].get<std::int64_t>()));
            if (sent.is_null()) break;
        }
        killer.join();
    }
}

}  // namespace
