#pragma once
// A fresh data directory with the shared operational database, and small writers of catalogue
// rows and packs for the record tests (operational and session).

#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "core/operational/shared_database.h"
#include "core/operational/totals.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace records_test {

class RecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto db = operational::open_shared_database(dir_.path());
        ASSERT_TRUE(db) << db.error().text;
        db_.emplace(std::move(*db));
        sql("INSERT INTO nomenclature (id, name, article, exp_date, close_box_counter) VALUES "
            "(7, 'Cheese', '4600001', 30, 3), (8, 'Butter', '4600002', 10, 2)");
    }

    const operational::SharedDatabase& db() const { return *db_; }

    // Closes the database and opens it again, as the next start of the station does.
    void reopen() {
        db_.reset();
        auto db = operational::open_shared_database(dir_.path());
        ASSERT_TRUE(db) << db.error().text;
        db_.emplace(std::move(*db));
    }

    // Runs SQL on the shared connection (under its lock, like any operation). Packs and boxes it
    // writes are counted in the totals as the rows a reset puts back are: only a record counts
    // its own as it writes them.
    void sql(const std::string& text) {
        auto lock = db_->lock();
        ASSERT_TRUE(lock) << lock.error().text;
        probe::exec(lock->connection(), text);
        auto counted = operational::recount_totals(lock->connection());
        ASSERT_TRUE(counted) << counted.error().text;
    }
    std::int64_t scalar(const std::string& text) {
        auto lock = db_->lock();
        EXPECT_TRUE(lock);
        return lock ? probe::scalar(lock->connection(), text) : -1;
    }
    std::string text(const std::string& query) {
        auto lock = db_->lock();
        EXPECT_TRUE(lock);
        return lock ? probe::text(lock->connection(), query) : std::string();
    }

    static operational::RecordPackPayload pack(std::string number, std::string box_number,
                                               std::int64_t product = 7, double netto = 0.5,
                                               double brutto = 0.55) {
        operational::RecordPackPayload p;
        p.number = std::move(number);
        p.box_number = std::move(box_number);
        p.nomenclature_id = product;
        p.weight_netto = netto;
        p.weight_brutto = brutto;
        return p;
    }

    // Records a pack that must succeed.
    operational::RecordPackResult record(const operational::RecordPackPayload& p,
                                         const std::optional<operational::PackOperator>& op = {}) {
        auto r = operational::record_pack(db(), p, op);
        EXPECT_TRUE(r) << r.error().text;
        return r ? *r : operational::RecordPackResult{};
    }

    support::TempDir dir_;
    std::optional<operational::SharedDatabase> db_;
};

}  // namespace records_test
