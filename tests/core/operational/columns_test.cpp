/*
 * Checks add_missing_columns on a real SQLite file holding a small pack table with one row. Each
 * test calls it through the fixture's connection, then reads the schema back as one string with
 * columns_of, so an extra, absent or altered column shows up in a single comparison.
 */
#include "core/operational/columns.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using sqlite::Connection;

// Lists the columns as "name type default" joined by commas, with "-" for no default. The ifnull
// is needed because joining a NULL gives NULL, which group_concat skips, so a column without a
// default would vanish from the list.
std::string columns_of(Connection& conn, const std::string& table) {
    auto stmt = conn.prepare(
        "SELECT group_concat(name || ' ' || type || ' ' || "
        "ifnull(dflt_value, '-'), ', ') FROM pragma_table_info('" +
        table + "')");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->step().value_or(false));
    return stmt->column_text(0);
}

class AddMissingColumns : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = Connection::open(dir_ / "client_data.db");
        ASSERT_TRUE(c);
        conn_.emplace(std::move(*c));
        ASSERT_TRUE(
            conn_->exec("CREATE TABLE pack (id INTEGER PRIMARY KEY, Status TEXT);"
                        "INSERT INTO pack (id) VALUES (1);"));
    }
    // Declared before conn_, so it is destroyed after it and the database is closed before its
    // directory object goes.
    support::TempDir dir_;
    std::optional<Connection> conn_;
};

TEST_F(AddMissingColumns, AddsOnceAndExistingRowsTakeTheDefault) {
    // The second round finds both columns present and must succeed without changing anything.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(operational::add_missing_columns(*conn_, "pack", "weight", "REAL DEFAULT 0"));
        ASSERT_TRUE(operational::add_missing_columns(*conn_, "pack", "note", "TEXT"));
    }
    EXPECT_EQ(columns_of(*conn_, "pack"),
              "id INTEGER -, Status TEXT -, weight REAL 0, note TEXT -");
    // This row is older than both columns: weight reads as its default 0, and note, which has
    // none, reads as NULL.
    auto stmt = conn_->prepare("SELECT weight, note IS NULL FROM pack WHERE id = 1");
    ASSERT_TRUE(stmt && stmt->step().value_or(false));
    EXPECT_EQ(stmt->column_double(0), 0.0);
    EXPECT_EQ(stmt->column_int64(1), 1);
}

TEST_F(AddMissingColumns, FailuresNameTheTableAndColumn) {
    struct Case {
        std::string table, column, definition, prefix;
    } cases[] = {
        {"nosuch", "x", "TEXT", "failed to add nosuch.x: no such table: nosuch"},
        // Names compare byte for byte; SQLite itself treats "status" and "Status" as one.
        {"pack", "status", "TEXT", "failed to add pack.status: duplicate column name: status"},
        {"pack", "bad", "NOT A TYPE (", "failed to add pack.bad: "},
        {"pack)", "x", "TEXT", "failed to inspect pack): "},
    };
    // An unknown table passes the inspection, which just finds no columns, and fails on the add.
    // The name "pack)" already breaks the inspection, hence its different prefix.
    for (const auto& c : cases) {
        auto s = operational::add_missing_columns(*conn_, c.table, c.column, c.definition);
        ASSERT_FALSE(s) << c.table << "." << c.column;
        EXPECT_TRUE(s.error().text.starts_with(c.prefix)) << s.error().text;
    }
    EXPECT_EQ(columns_of(*conn_, "pack"), "id INTEGER -, Status TEXT -");
}

}  // namespace
