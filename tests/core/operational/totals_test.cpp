#include "core/operational/totals.h"
#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "core/operational/shared_database.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using sqlite::Connection;

class Totals : public probe::DatabaseTest {
  protected:
    void SetUp() override {
        probe::DatabaseTest::SetUp();
        probe::exec(*conn_,
                    "INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30);"
                    "INSERT INTO pallet (id, number) VALUES (1, 'P1');");
    }
    // The definition the triggers must keep: rows whose status is not 'Deleted'.
    void expect_totals_match_counts(const std::string& step) {
        EXPECT_EQ(probe::scalar(*conn_, "SELECT total_units FROM operational_totals"),
                  probe::scalar(*conn_, "SELECT COUNT(*) FROM pack WHERE status != 'Deleted'"))
            << "after: " << step;
        EXPECT_EQ(probe::scalar(*conn_, "SELECT total_boxes FROM operational_totals"),
                  probe::scalar(*conn_, "SELECT COUNT(*) FROM boxes WHERE status != 'Deleted'"))
            << "after: " << step;
    }
};

std::string pack(int id, int box, const char* status) {
    return "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
           "status) VALUES (" +
           std::to_string(id) + ", '" + std::to_string(id) + "', " + std::to_string(box) +
           ", 1, 1.0, 1.1, '" + status + "')";
}

std::string box(int id, const char* status) {
    return "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (" +
           std::to_string(id) + ", 1, 'B" + std::to_string(id) + "', '" + status + "', 1)";
}

TEST_F(Totals, InsertsDeletesAndStatusChangesKeepTotalsExact) {
    const std::string steps[] = {
        box(1, "Open"),
        box(2, "Deleted"),
        pack(1, 1, "Printed"),
        pack(2, 1, "Printed"),
        pack(3, 1, "Deleted"),
        "UPDATE pack SET status = 'Deleted', deleted_at = 'now' WHERE id = 1",
        "UPDATE pack SET status = 'Deleted' WHERE id = 1",  // no change of status
        "UPDATE pack SET status = 'Printed', deleted_at = NULL WHERE id = 1",
        "UPDATE pack SET weight_netto = 2.0 WHERE id = 2",
        "DELETE FROM pack WHERE id = 3",
        "DELETE FROM pack WHERE id = 2",
        "UPDATE boxes SET status = 'Closed' WHERE id = 1",
        "UPDATE boxes SET status = 'Open' WHERE id = 2",
        "UPDATE boxes SET status = 'Deleted' WHERE id = 1",
        "DELETE FROM pack",
        "DELETE FROM boxes WHERE id = 1",
        "DELETE FROM boxes",
        box(3, "Open"),
        "BEGIN; " + pack(4, 3, "Printed") + "; UPDATE boxes SET status = 'Deleted'; ROLLBACK",
    };
    for (const auto& step : steps) {
        probe::exec(*conn_, step);
        // Rows written by hand with ids of their own are counted as a reset's are.
        if (step.starts_with("INSERT")) {
            ASSERT_TRUE(operational::recount_totals(*conn_));
        }
        expect_totals_match_counts(step);
    }
    EXPECT_EQ(probe::scalar(*conn_, "SELECT total_units FROM operational_totals"), 0);
    EXPECT_EQ(probe::scalar(*conn_, "SELECT total_boxes FROM operational_totals"), 1);
}

// The totals as an earlier version kept them: a table that every record wrote, with triggers that
// counted every insert in the versions before that.
constexpr const char* kEarlierTotals = R"sql(
DROP VIEW operational_totals;
DROP TRIGGER operational_totals_pack_delete;
DROP TRIGGER operational_totals_pack_status;
DROP TRIGGER operational_totals_box_delete;
DROP TRIGGER operational_totals_box_status;
DROP TABLE operational_uncounted_ids;
CREATE TABLE operational_totals (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    total_units INTEGER NOT NULL CHECK (total_units >= 0),
    total_boxes INTEGER NOT NULL CHECK (total_boxes >= 0));
CREATE TRIGGER operational_totals_pack_insert AFTER INSERT ON pack WHEN NEW.status != 'Deleted'
BEGIN UPDATE operational_totals SET total_units = total_units + 1 WHERE id = 1; END;
CREATE TRIGGER operational_totals_box_insert AFTER INSERT ON boxes WHEN NEW.status != 'Deleted'
BEGIN UPDATE operational_totals SET total_boxes = total_boxes + 1 WHERE id = 1; END;
CREATE TRIGGER operational_totals_pack_delete AFTER DELETE ON pack WHEN OLD.status != 'Deleted'
BEGIN UPDATE operational_totals SET total_units = total_units - 1 WHERE id = 1; END;
)sql";

// An earlier version's totals are carried over as they stood, once, and its triggers go: a record
// then counts its pack and box once, through whichever connection it is written. A total the
// earlier table held above its table's last id cannot be right and is counted from the rows.
TEST_F(Totals, AnEarlierVersionsTotalsAreCarriedOverAndARecordCountsOnce) {
    struct Case {
        const char* name;
        int units, boxes;            // what the earlier table held
        int want_units, want_boxes;  // the totals after the open
    };
    // Rows: packs 1 to 3 (3 deleted) in box 1, closed; boxes 1 and 2 (2 deleted). Last ids 3 and 2.
    const Case cases[] = {
        {"as counted", 2, 1, 2, 1},
        {"short of the rows, as the earlier table held them", 1, 0, 1, 0},
        {"above the last ids", 9, 7, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        {
            auto conn = operational::open_operational_db(dir.path());
            ASSERT_TRUE(conn) << conn.error().text;
            probe::exec(*conn,
                        "INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30);"
                        "INSERT INTO pallet (id, number) VALUES (1, 'P1');" +
                            box(1, "Closed") + ";" + box(2, "Deleted") + ";" +
                            pack(1, 1, "Printed") + ";" + pack(2, 1, "Printed") + ";" +
                            pack(3, 1, "Deleted") + ";");
            probe::exec(*conn, kEarlierTotals);
            probe::exec(*conn, "INSERT INTO operational_totals VALUES (1, " +
                                   std::to_string(c.units) + ", " + std::to_string(c.boxes) + ")");
        }
        auto db = operational::open_shared_database(dir.path());
        ASSERT_TRUE(db) << db.error().text;
        {
            auto lock = db->lock();
            ASSERT_TRUE(lock);
            auto& conn = lock->connection();
            EXPECT_EQ(probe::text(conn,
                                  "SELECT type FROM sqlite_master WHERE name = "
                                  "'operational_totals'"),
                      "view");
            EXPECT_EQ(probe::scalar(conn,
                                    "SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                    "'trigger' AND name LIKE 'operational_totals_%_insert'"),
                      0);
            EXPECT_EQ(probe::scalar(conn,
                                    "SELECT total_units * 10 + total_boxes FROM "
                                    "operational_totals"),
                      c.want_units * 10 + c.want_boxes);
        }

        operational::RecordPackPayload p;
        p.box_number = "B-9";
        p.nomenclature_id = 1;
        p.weight_netto = 1.0;
        p.weight_brutto = 1.1;
        for (const char* number : {"7", "8"}) {
            p.number = number;
            auto recorded = operational::record_pack(*db, p, std::nullopt);
            ASSERT_TRUE(recorded) << recorded.error().text;
        }
        auto other = operational::open_operational_db(dir.path());
        ASSERT_TRUE(other) << other.error().text;
        EXPECT_EQ(probe::scalar(*other,
                                "SELECT total_units * 10 + total_boxes FROM "
                                "operational_totals"),
                  (c.want_units + 2) * 10 + c.want_boxes + 1);
        probe::exec(*other, "UPDATE pack SET status = 'Deleted' WHERE number = '7'");
        EXPECT_EQ(probe::scalar(*other, "SELECT total_units FROM operational_totals"),
                  c.want_units + 1);
    }
}

// A sequence edited below its table's rows by hand cannot be counted from, but the station still
// opens and counts again: a wrong total is no reason to stand the line.
TEST_F(Totals, ASequenceEditedBelowItsRowsNeitherFailsTheOpenNorTheRecount) {
    probe::exec(*conn_, box(1, "Open"));
    probe::exec(*conn_, pack(1, 1, "Printed"));
    probe::exec(*conn_, pack(2, 1, "Printed"));
    probe::exec(*conn_, "DELETE FROM sqlite_sequence; DELETE FROM operational_uncounted_ids");
    auto again = operational::open_operational_db(dir_.path());
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_TRUE(operational::recount_totals(*again));
    EXPECT_EQ(probe::scalar(*again, "SELECT pack_ids + box_ids FROM operational_uncounted_ids"), 0);
}

// Deletions and changes of status only ever add ids that count for no row; the one write that
// takes one back (a deleted pack brought back) is refused where the count has none to give.
TEST_F(Totals, AWriteThatWouldDriveATotalBelowZeroFailsAndChangesNothing) {
    probe::exec(*conn_, box(1, "Open"));
    probe::exec(*conn_, pack(1, 1, "Deleted"));
    ASSERT_TRUE(operational::recount_totals(*conn_));
    probe::exec(*conn_, "UPDATE operational_uncounted_ids SET pack_ids = 0");
    auto s = conn_->exec("UPDATE pack SET status = 'Printed' WHERE id = 1");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().text.find("CHECK constraint failed"), std::string::npos) << s.error().text;
    EXPECT_EQ(probe::text(*conn_, "SELECT status FROM pack WHERE id = 1"), "Deleted");
    EXPECT_FALSE(conn_->exec("UPDATE operational_uncounted_ids SET box_ids = -1"));
    EXPECT_FALSE(conn_->exec("INSERT INTO operational_uncounted_ids VALUES (2, 0, 0)"));
    EXPECT_FALSE(conn_->exec("UPDATE operational_totals SET total_units = 5"));
}

}  // namespace
