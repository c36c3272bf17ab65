#pragma once
// A station data directory with its database, and readers of whole tables for assertions.

#include "core/operational/database.h"
#include "core/persisted/state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixture {

class StationDir : public ::testing::Test {
  protected:
    // Every row of a table as JSON, in rowid order: equal dumps mean equal tables.
    std::string table_dump(const std::string& table) {
        auto conn = operational::open_operational_db(dir_.path());
        EXPECT_TRUE(conn) << conn.error().text;
        if (!conn) return {};
        auto rows =
            operational::query_json_rows(*conn, "SELECT * FROM " + table + " ORDER BY rowid", {});
        EXPECT_TRUE(rows) << rows.error().text;
        return rows ? json::Json(*rows).dump() : std::string();
    }
    std::vector<json::Json> rows(const std::string& sql) {
        auto conn = operational::open_operational_db(dir_.path());
        EXPECT_TRUE(conn) << conn.error().text;
        if (!conn) return {};
        auto out = operational::query_json_rows(*conn, sql, {});
        EXPECT_TRUE(out) << sql << ": " << out.error().text;
        return out ? *out : std::vector<json::Json>{};
    }
    std::int64_t count(const std::string& table) {
        auto r = rows("SELECT count(*) AS n FROM " + table);
        return r.empty() ? -1 : r[0]["n"].get<std::int64_t>();
    }
    void exec(const std::string& sql) {
        auto conn = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(sql);
        ASSERT_TRUE(done) << sql << ": " << done.error().text;
    }

    support::TempDir dir_;
    persisted::PersistedState state_{dir_.path()};
};

}  // namespace fixture
