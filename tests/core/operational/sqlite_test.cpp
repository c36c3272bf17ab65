/*
 * Checks the SQLite wrapper on a real file: how transactions end, how cached statements are lent
 * and found again, how empty and null values are stored and read, and what a read-only connection
 * refuses. The fixture gives each test an empty table t. A cached statement is given back when the
 * variable holding it leaves scope, so the blocks in the tests decide when it can be lent again,
 * and comparing raw handles shows whether it was the same one.
 */
#include "core/sqlite/connection.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sqlite;

class Sqlite : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = Connection::open(dir_ / "t.db");
        ASSERT_TRUE(c) << c.error().text;
        conn_.emplace(std::move(*c));
        probe::exec(*conn_, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)");
    }
    support::TempDir dir_;
    std::optional<Connection> conn_;
};

TEST_F(Sqlite, TransactionRollsBackUnlessCommitted) {
    {
        auto tx = Transaction::begin(*conn_, Begin::Immediate);
        ASSERT_TRUE(tx);
        probe::exec(*conn_, "INSERT INTO t (v) VALUES ('dropped')");
    }
    // tx left its scope without commit(), so its destructor has already rolled back and closed the
    // transaction.
    EXPECT_FALSE(conn_->in_transaction());
    {
        auto tx = Transaction::begin(*conn_, Begin::Deferred);
        ASSERT_TRUE(tx);
        probe::exec(*conn_, "INSERT INTO t (v) VALUES ('kept')");
        ASSERT_TRUE(tx->commit());
    }
    // group_concat joins the values of all rows, so a surviving first insert would show up here
    // beside 'kept'.
    EXPECT_EQ(probe::text(*conn_, "SELECT group_concat(v) FROM t"), "kept");
}

TEST_F(Sqlite, CachedStatementIsReusedRewoundAndUnbound) {
    sqlite3_stmt* first_handle = nullptr;
    {
        auto stmt = conn_->prepare_cached("INSERT INTO t (v) VALUES (?1)");
        ASSERT_TRUE(stmt);
        first_handle = (*stmt)->handle();
        ASSERT_TRUE((*stmt)->execute(std::vector<Value>{Value{"a"}}));
        EXPECT_EQ(conn_->last_insert_rowid(), 1);
    }
    auto stmt = conn_->prepare_cached("INSERT INTO t (v) VALUES (?1)");
    ASSERT_TRUE(stmt);
    EXPECT_EQ((*stmt)->handle(), first_handle);
    // Bindings were cleared: stepping without binding inserts NULL, which NOT NULL refuses.
    auto r = (*stmt)->step();
    // Had the earlier 'a' still been bound, this step would have inserted a second row, since v
    // need not be unique.
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text.find("NOT NULL constraint failed"), std::string::npos);
}

// A pack's record runs about twenty statements, and the commands between two records as many
// again: each is prepared once and found again, not parsed anew each round.
TEST_F(Sqlite, CachedStatementsOfARoundOfFortyAreEachPreparedOnce) {
    constexpr int kRound = 40;
    std::vector<sqlite3_stmt*> first(kRound);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kRound; ++i) {
            // The number makes each text different, and each statement is given back before the
            // next is asked for. A cache of 39 that dropped the least recently used would miss
            // every time in round 1, each text having been dropped just before its turn.
            auto stmt = conn_->prepare_cached("SELECT " + std::to_string(i) + " FROM t");
            ASSERT_TRUE(stmt);
            if (round == 0) first[i] = (*stmt)->handle();
            if (round == 1) EXPECT_EQ((*stmt)->handle(), first[i]) << "statement " << i;
        }
    }
}

// Texts that differ only far from their end, and the same text lent twice at once, are each
// their own statement; the copy lent first is the one kept.
TEST_F(Sqlite, CachedStatementsAreToldApartByTheirWholeText) {
    // The two texts differ only in their eighth character; their length and their last 105
    // characters are the same, so a key made from those alone would confuse them.
    const std::string tail(80, ' ');
    const std::string one = "SELECT 1" + tail + "FROM t WHERE id IS NOT ?1";
    const std::string two = "SELECT 2" + tail + "FROM t WHERE id IS NOT ?1";
    probe::exec(*conn_, "INSERT INTO t (v) VALUES ('row')");
    const auto first_of = [&](const std::string& sql) -> std::int64_t {
        auto stmt = conn_->prepare_cached(sql);
        EXPECT_TRUE(stmt);
        if (!stmt) return -1;
        // The row inserted above has id 1, which is not 0, so the query yields a row and the
        // literal 1 or 2 tells which statement ran.
        EXPECT_TRUE((*stmt)->bind_all({Value{std::int64_t{0}}}));
        EXPECT_TRUE((*stmt)->step().value_or(false));
        return (*stmt)->column_int64(0);
    };
    // The second round asks for both texts after each has been lent and given back; a mix-up would
    // return the other's number.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(first_of(one), 1);
        EXPECT_EQ(first_of(two), 2);
    }

    sqlite3_stmt* kept = nullptr;
    {
        auto outer = conn_->prepare_cached(one);
        ASSERT_TRUE(outer);
        kept = (*outer)->handle();
        auto inner = conn_->prepare_cached(one);
        ASSERT_TRUE(inner);
        // While outer is out, a shared handle would let work on inner rebind and move outer's
        // statement too.
        EXPECT_NE((*inner)->handle(), kept);
        ASSERT_TRUE((*inner)->bind_all({Value{std::int64_t{0}}}));
        EXPECT_TRUE((*inner)->step().value_or(false));
        EXPECT_EQ((*inner)->column_int64(0), 1);
    }
    auto again = conn_->prepare_cached(one);
    ASSERT_TRUE(again);
    // inner is declared last and so given back first, yet it is outer's handle that comes back.
    EXPECT_EQ((*again)->handle(), kept);
}

TEST_F(Sqlite, EmptyBlobIsStoredAsBlobAndNullTextReadsAsNothing) {
    probe::exec(*conn_, "CREATE TABLE b (payload BLOB NOT NULL, note TEXT)");
    auto insert = conn_->prepare("INSERT INTO b (payload, note) VALUES (?1, ?2)");
    ASSERT_TRUE(insert);
    auto inserted = insert->execute({Blob{}, nullptr});
    ASSERT_TRUE(inserted) << inserted.error().text;
    // The type is checked as well as the length: an empty blob bound as NULL would have been
    // refused by NOT NULL, and an empty text would give "text0".
    EXPECT_EQ(probe::text(*conn_, "SELECT typeof(payload) || length(payload) FROM b"), "blob0");

    auto read = conn_->prepare("SELECT note, 'x' FROM b");
    ASSERT_TRUE(read);
    // value_or(false) turns a failed step into false, so an error and a missing row both stop the
    // test here.
    ASSERT_TRUE(read->step().value_or(false));
    EXPECT_EQ(read->column_optional_text(0), std::nullopt);
    EXPECT_EQ(read->column_optional_text(1), "x");
}

TEST_F(Sqlite, ReadOnlyConnectionRefusesWrites) {
    auto ro = Connection::open(dir_ / "t.db", OpenMode::ReadOnly);
    ASSERT_TRUE(ro);
    // The fixture has already created t, so the refusal does not come from a missing table.
    EXPECT_FALSE(ro->exec("INSERT INTO t (v) VALUES ('x')"));
    // Opening read-only does not create a file, so a path with no database is an error.
    EXPECT_FALSE(Connection::open(dir_ / "missing.db", OpenMode::ReadOnly));
}

}  // namespace
