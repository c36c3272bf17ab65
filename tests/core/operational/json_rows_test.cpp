/*
 * Runs SQL through query_json_rows on the fixture's connection and checks the JSON objects it
 * returns, one per row and keyed by column name. The tests cover value conversion, positional
 * binding with reuse of the same SQL text, and errors whose prefix names the step that failed.
 */
#include "core/operational/database.h"
#include "tests/core/operational/sql_probe.h"

#include <gtest/gtest.h>

namespace {

using sqlite::Blob;
using sqlite::Value;

using JsonRows = probe::DatabaseTest;

TEST_F(JsonRows, ConvertsEachStorageClass) {
    auto rows = operational::query_json_rows(
        *conn_,
        "SELECT ?1 AS blob, 1e999 AS inf, -1e999 AS ninf, CAST(X'41FF42E282' AS TEXT) AS bad, "
        "'Сыр' AS good, 5 AS i, 5.0 AS f, NULL AS n, 1 AS dup, 2 AS dup",
        {Blob{{0x00, 0xFF}}});
    ASSERT_TRUE(rows) << rows.error().text;
    ASSERT_EQ(rows->size(), 1u);
    const json::Json& row = (*rows)[0];
    EXPECT_EQ(row["blob"], json::Json::array({0, 255}));
    // 1e999 overflows a double to infinity, which JSON cannot represent, so both signs become
    // null.
    EXPECT_TRUE(row["inf"].is_null());
    EXPECT_TRUE(row["ninf"].is_null());
    // Invalid UTF-8 is replaced, not refused: FF gives one U+FFFD, and the cut-off sequence E2 82
    // gives a single one for both bytes.
    EXPECT_EQ(row["bad"],
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD");
    EXPECT_EQ(row["good"], "Сыр");
    EXPECT_TRUE(row["i"].is_number_integer());
    EXPECT_TRUE(row["f"].is_number_float());
    EXPECT_TRUE(row["n"].is_null());
    // Columns sharing a name collapse into one key and the last value wins, so ten selected
    // columns leave nine keys.
    EXPECT_EQ(row["dup"], 2);
    EXPECT_EQ(row.size(), 9u);
}

TEST_F(JsonRows, BindsByPositionAndKeepsRowOrder) {
    ASSERT_TRUE(
        conn_->exec("INSERT INTO container (name, weight) VALUES ('a', 1.5), ('b', 2), "
                    "('c', 3)"));
    const char* sql = "SELECT name FROM container WHERE weight >= ?1 AND name != ?2 ORDER BY id";
    // Weight 2.0 drops a (1.5) and the name test drops c, leaving b.
    auto rows = operational::query_json_rows(*conn_, sql, {Value{2.0}, Value{"c"}});
    ASSERT_TRUE(rows) << rows.error().text;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0], json::Json({{"name", "b"}}));
    // The cached statement comes back unbound and rewound.
    rows = operational::query_json_rows(*conn_, sql, {Value{std::int64_t{0}}, Value{"zzz"}});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 3u);
    EXPECT_EQ(rows->back()["name"], "c");
    // A bound null makes name != ?2 yield NULL, so no row could match at any weight; the result is
    // an empty list, not an error.
    rows = operational::query_json_rows(*conn_, sql, {Value{100.0}, Value{nullptr}});
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

// Too many or too few parameters fail at execute, while abs of the smallest 64-bit integer
// prepares and binds, then overflows only when the row is computed.
TEST_F(JsonRows, ReportsErrorsWithTheirStep) {
    struct Case {
        std::string sql;
        std::vector<Value> params;
        std::string prefix;
    } cases[] = {
        {"SELECT * FROM no_such_table", {}, "prepare JSON query: no such table: no_such_table"},
        {"SELECT ?1", {Value{std::int64_t{1}}, Value{std::int64_t{2}}}, "execute JSON query: "},
        {"SELECT ?1, ?2", {Value{std::int64_t{1}}}, "execute JSON query: "},
        {"SELECT abs(-9223372036854775807 - 1)", {}, "advance JSON query: integer overflow"},
    };
    for (const auto& c : cases) {
        auto rows = operational::query_json_rows(*conn_, c.sql, c.params);
        ASSERT_FALSE(rows) << c.sql;
        EXPECT_TRUE(rows.error().text.starts_with(c.prefix)) << rows.error().text;
    }
}

}  // namespace
