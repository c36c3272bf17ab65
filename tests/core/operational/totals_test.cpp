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
        // Rows written by hand are counted as a reset's are; only a record counts its own.
        if (step.starts_with("INSERT")) ASSERT_TRUE(operational::recount_totals(*conn_));
        expect_totals_match_counts(step);
    }
    EXPECT_EQ(probe::scalar(*conn_, "SELECT total_units FROM operational_totals"), 0);
    EXPECT_EQ(probe::scalar(*conn_, "SELECT total_boxes FROM operational_totals"), 1);
}

// A record counts the pack and the box it writes, once, also where an earlier version's triggers
// that counted every insert still stood: they go at the open. A deletion through another
// connection is counted too.
TEST_F(Totals, ARecordCountsItsPackAndBoxOnceWhicheverConnectionWrites) {
    probe::exec(*conn_,
                "CREATE TRIGGER operational_totals_pack_insert AFTER INSERT ON pack WHEN "
                "NEW.status != 'Deleted' BEGIN UPDATE operational_totals SET total_units = "
                "total_units + 1 WHERE id = 1; END; CREATE TRIGGER operational_totals_box_insert "
                "AFTER INSERT ON boxes WHEN NEW.status != 'Deleted' BEGIN UPDATE "
                "operational_totals SET total_boxes = total_boxes + 1 WHERE id = 1; END");
    auto other = operational::open_shared_database(dir_.path());
    ASSERT_TRUE(other) << other.error().text;
    EXPECT_EQ(probe::scalar(*conn_,
                            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name "
                            "LIKE 'operational_totals_%_insert'"),
              0);
    operational::RecordPackPayload p;
    p.number = "1";
    p.box_number = "B-1";
    p.nomenclature_id = 1;
    p.weight_netto = 1.0;
    p.weight_brutto = 1.1;
    for (const char* number : {"1", "2"}) {
        p.number = number;
        auto recorded = operational::record_pack(*other, p, std::nullopt);
        ASSERT_TRUE(recorded) << recorded.error().text;
    }
    expect_totals_match_counts("two records, one box");
    EXPECT_EQ(
        probe::scalar(*conn_, "SELECT total_units * 10 + total_boxes FROM operational_totals"), 21);
    {
        auto lock = other->lock();
        ASSERT_TRUE(lock);
        probe::exec(lock->connection(), "UPDATE pack SET status = 'Deleted' WHERE number = '1'");
    }
    expect_totals_match_counts("a pack deleted through the other connection");
}

TEST_F(Totals, AWriteThatWouldDriveATotalBelowZeroFailsAndChangesNothing) {
    probe::exec(*conn_, box(1, "Open"));
    probe::exec(*conn_, pack(1, 1, "Printed"));
    probe::exec(*conn_, "UPDATE operational_totals SET total_units = 0");
    auto s = conn_->exec("UPDATE pack SET status = 'Deleted' WHERE id = 1");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().text.find("CHECK constraint failed"), std::string::npos) << s.error().text;
    EXPECT_EQ(probe::text(*conn_, "SELECT status FROM pack WHERE id = 1"), "Printed");
    EXPECT_FALSE(conn_->exec("UPDATE operational_totals SET total_boxes = -1"));
    EXPECT_FALSE(conn_->exec("INSERT INTO operational_totals VALUES (2, 0, 0)"));
}

}  // namespace
