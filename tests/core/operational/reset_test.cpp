#include "core/operational/reset.h"
#include "core/operational/database.h"
#include "core/operational/schema.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using records_test::RecordsTest;

class Reset : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        record(pack("1", "B1", 7));
        record(pack("2", "B2", 8));
        sql("INSERT INTO station (uuid, number) VALUES ('u', 1);"
            "INSERT INTO operators (uuid) VALUES ('op');"
            "INSERT INTO pack_label_refusals (pack_id, reason) VALUES (2, 'too costly');"
            "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity) "
            "VALUES (1, 7, 'Cheese', 5);"
            "INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, fingerprint, config_json, action_kind, action_json, payload, "
            "payload_bytes, created_at_ms, updated_at_ms) VALUES ('j', 'queued', 'p', 'tcp:h:1', "
            "'zpl', 'tcp', 'f', '{}', 'raw', '{}', x'00', 1, 1, 1)");
    }
    std::int64_t rows_left() {
        return scalar(
            "SELECT (SELECT COUNT(*) FROM pack) + (SELECT COUNT(*) FROM boxes) + (SELECT COUNT(*) "
            "FROM pallet) + (SELECT COUNT(*) FROM print_jobs) + (SELECT COUNT(*) FROM operators) "
            "+ (SELECT COUNT(*) FROM nomenclature) + (SELECT COUNT(*) FROM station)");
    }
};

TEST_F(Reset, EmptiesEveryTableAndRestartsNumbering) {
    int stopped = 0;
    auto s = operational::reset_operational_data(db(), [&] {
        ++stopped;
        return common::ok();
    });
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(rows_left(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM printer_delivery_jobs"), 0);
    // A refusal names its pack: a later pack under the same id must not inherit it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack_label_refusals"), 0);
    EXPECT_EQ(scalar("SELECT total_units + total_boxes FROM operational_totals"), 0);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);

    sql("INSERT INTO nomenclature (id, name, exp_date) VALUES (7, 'Cheese', 30)");
    auto next = record(pack("1", "B1", 7));
    EXPECT_EQ(next.pack_id, 1);
    EXPECT_EQ(next.box_id, 1);
}

TEST_F(Reset, LeavesThePrintQueueWhenDeliveryCannotBeStopped) {
    auto refused = operational::reset_operational_data(
        db(), [] { return common::fail("printer workers busy"); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "failed to reset operational database: printer workers busy");
    EXPECT_EQ(rows_left(), 10);  // nothing deleted

    // Without a way to stop delivery, the queue's rows stay and everything else goes.
    ASSERT_TRUE(operational::reset_operational_data(db()));
    EXPECT_EQ(rows_left(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM printer_delivery_jobs"), 1);
}

TEST_F(Reset, FailurePartWayRollsBackAndRestoresTheConnection) {
    sql("CREATE TEMP TRIGGER refuse_reset BEFORE DELETE ON operators BEGIN SELECT RAISE(ABORT, "
        "'locked by policy'); END");
    auto s = operational::reset_operational_data(db(), [] { return common::ok(); });
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, "failed to reset operational database: locked by policy");
    EXPECT_EQ(rows_left(), 10);  // the packs and boxes deleted before the failure are back
    EXPECT_EQ(scalar("SELECT total_units * 10 + total_boxes FROM operational_totals"), 22);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    {
        auto lock = db().lock();
        ASSERT_TRUE(lock);
        EXPECT_FALSE(lock->connection().in_transaction());
    }
    // The connection works as before: a pack for an unknown product still fails its key.
    auto r = operational::record_pack(db(), pack("9", "B9", 999), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "failed to create box: FOREIGN KEY constraint failed");
}

// An all-or-nothing maintenance whose later step fails: the reset's snapshot is put back while
// another connection keeps committing print jobs and events, as the ingress listener and the
// telemetry do. Every row that writer committed is there at the end, and so is every row the
// reset had emptied.
TEST_F(Reset, RestoredSnapshotKeepsWhatOtherWritersCommittedMeanwhile) {
    const auto snapshot = dir_ / ".maintenance-snapshot.db";
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        auto conn = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(conn);
        for (int job = 100; !stop.load(); ++job) {
            const std::string n = std::to_string(job);
            ASSERT_TRUE(
                conn->exec("BEGIN IMMEDIATE; INSERT INTO print_jobs (job_id, nomenclature_id, "
                           "nomenclature_name, quantity) VALUES (" +
                           n +
                           ", 7, 'Pushed', 1); INSERT INTO "
                           "print_errors (event_uid, message, created_at) VALUES ('ev-" +
                           n +
                           "', 'm', "
                           "'now'); COMMIT;"));
            committed.store(job - 99);
        }
    });
    auto wait_for = [&](int rows) {
        while (committed.load() < rows) std::this_thread::yield();
    };
    wait_for(3);
    ASSERT_TRUE(operational::reset_operational_data(
        db(), [] { return common::ok(); }, snapshot));
    const int after_reset = committed.load();
    wait_for(after_reset + 3);
    auto restored = operational::restore_reset_snapshot(db(), snapshot);
    ASSERT_TRUE(restored) << restored.error().text;
    wait_for(committed.load() + 3);
    stop = true;
    writer.join();

    EXPECT_EQ(rows_left(), 10 + committed.load());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM print_jobs WHERE job_id >= 100"), committed.load());
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT event_uid) FROM print_errors"), committed.load());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM print_jobs WHERE job_id = 1"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM printer_delivery_jobs"), 1);
    EXPECT_EQ(scalar("SELECT total_units * 10 + total_boxes FROM operational_totals"), 22);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    // Numbering goes on above the packs that came back.
    EXPECT_EQ(record(pack("3", "B3", 7)).pack_id, 3);
}

TEST_F(Reset, SnapshotOfAFailedResetRestoresNothing) {
    const auto snapshot = dir_ / ".maintenance-snapshot.db";
    sql("CREATE TEMP TRIGGER refuse_reset BEFORE DELETE ON operators BEGIN SELECT RAISE(ABORT, "
        "'locked by policy'); END");
    ASSERT_FALSE(operational::reset_operational_data(
        db(), [] { return common::ok(); }, snapshot));
    sql("DROP TRIGGER temp.refuse_reset; INSERT INTO print_jobs (job_id, nomenclature_id, "
        "nomenclature_name, quantity) VALUES (2, 7, 'Later', 1)");
    ASSERT_TRUE(operational::restore_reset_snapshot(db(), snapshot));
    ASSERT_TRUE(operational::restore_reset_snapshot(db(), dir_ / "none.db"));
    EXPECT_EQ(rows_left(), 11);
}

// Records kept for a while go back exactly, even after a newer program added a column: rows
// written since the copy go, and the new column takes its default.
TEST_F(Reset, ExactRestoreTakesOnlyTheSnapshotRowsAndToleratesANewColumn) {
    const auto snapshot = dir_ / "records_pre_demo.db";
    ASSERT_TRUE(operational::reset_operational_data(
        db(), [] { return common::ok(); }, snapshot));
    sql("INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity) VALUES "
        "(900, 7, 'Meanwhile', 1); ALTER TABLE pack ADD COLUMN origin TEXT DEFAULT 'kept'");
    auto restored =
        operational::restore_reset_snapshot(db(), snapshot, operational::SnapshotRestore::exactly);
    ASSERT_TRUE(restored) << restored.error().text;
    EXPECT_EQ(rows_left(), 10);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM print_jobs WHERE job_id = 900"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack WHERE origin = 'kept'"), 2);
    // Counted once the sequences are the copy's again.
    EXPECT_EQ(scalar("SELECT total_units * 10 + total_boxes FROM operational_totals"), 22);
}

}  // namespace
