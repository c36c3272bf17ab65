/*
 * Runs SQL for tests and turns its errors into test failures. The readers prepare a statement,
 * step it and take its first column; when that fails they record the failure and return a
 * fallback, so the calling test goes on. The fixture holds an open connection to pass to them.
 */
#pragma once
// Small readers for assertions on a real database file.

#include "core/operational/database.h"
#include "core/sqlite/connection.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace probe {

inline std::int64_t scalar(sqlite::Connection& conn, const std::string& sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt) << sql << ": " << stmt.error().text;
    if (!stmt) return -1;
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    // row is false when the step failed, *row when the query gave no row; -1 cannot be mistaken
    // for a count.
    if (!row || !*row) return -1;
    return stmt->column_int64(0);
}

inline std::string text(sqlite::Connection& conn, const std::string& sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    if (!stmt) return {};
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    if (!row || !*row) return {};
    return stmt->column_text(0);
}

inline std::set<std::string> names(sqlite::Connection& conn, const std::string& sql) {
    std::set<std::string> out;
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    if (!stmt) return out;
    while (true) {
        auto row = stmt->step();
        EXPECT_TRUE(row) << sql;
        // A failed step ends the loop just as the end of the rows does, so after a failure out may
        // hold only some of the names.
        if (!row || !*row) break;
        out.insert(stmt->column_text(0));
    }
    return out;
}

inline void exec(sqlite::Connection& conn, const std::string& sql) {
    auto s = conn.exec(sql);
    // A fatal assertion leaves only this function; the caller goes on with its next statement.
    ASSERT_TRUE(s) << sql << ": " << s.error().text;
}

// A fresh "client_data.db" opened with the full schema in a temporary data directory.
class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(c) << c.error().text;
        conn_.emplace(std::move(*c));
    }
    // Declared before conn_, so the connection is closed before the directory object is destroyed.
    support::TempDir dir_;
    std::optional<sqlite::Connection> conn_;
};

}  // namespace probe
