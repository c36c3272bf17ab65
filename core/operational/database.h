#pragma once
// The station's operational database "client_data.db" in the data directory: opening it,
// bringing its schema up to date, and the helpers every query of this module shares.
//
// Every open (the shared handle of the command handlers and the short-lived connections of
// import, export, print-job files and telemetry) goes through open_operational_db, so each
// one leaves the file with the full schema, the migrated columns and the totals triggers.
// All of those steps are idempotent. The durable print store opens its own connection to
// the same file.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace operational {

inline constexpr std::string_view kDatabaseFileName = "client_data.db";

// Opens or creates "client_data.db" in `data_dir`, creating missing folders, with a busy
// timeout of 5 seconds; runs the schema script, the column migration and the totals script.
// Errors: "failed to create database directory <dir>: ...", "failed to open database <path>:
// ...", "failed to set SQLite busy timeout: ...", "failed to initialize sync schema: ...",
// the column migration's own texts, "failed to initialize operational counters: ...".
common::Result<sqlite::Connection> open_operational_db(const std::filesystem::path& data_dir);

// "<context>: <database error>", the form of every query error of this module.
inline common::Error sql_context_error(std::string_view context, const common::Error& db_error) {
    return common::context(context, db_error);
}

// One row of a whole-table read ("SELECT *"): each column's name and stored value, in column
// order. Hosts show such rows as they are, so the row keeps no shape of its own.
struct TableRow {
    std::vector<std::pair<std::string, sqlite::Value>> columns;

    // The value of the last column so named (as the JSON form keeps it), or none.
    const sqlite::Value* find(std::string_view name) const;
    // That column's integer, or none when it is missing or not an integer.
    std::optional<std::int64_t> integer(std::string_view name) const;
};

// Runs one SELECT (prepared through the statement cache) with parameters bound to ?1.. and
// answers its rows. Errors: "prepare JSON query: ...", "execute JSON query: ...", "advance
// JSON query: ...".
common::Result<std::vector<TableRow>> query_table_rows(sqlite::Connection& conn,
                                                       std::string_view sql,
                                                       const std::vector<sqlite::Value>& params);

// The JSON form of a stored value and of a row, shared by the hosts' replies and the export
// files: NULL -> null, INTEGER -> integer, REAL -> number (NaN and infinities -> null), TEXT ->
// string (invalid UTF-8 replaced by U+FFFD), BLOB -> array of byte values; a row is an object
// keyed by column name (a repeated name keeps the later column).
json::Json value_json(const sqlite::Value& value);
json::Json row_json(const TableRow& row);
json::Json rows_json(const std::vector<TableRow>& rows);
json::Json optional_row_json(const std::optional<TableRow>& row);  // null when none

// The JSON form of one column of the statement's current row, by the conversion above.
json::Json column_json(const sqlite::Statement& stmt, int index);

// query_table_rows with each row in its JSON form.
common::Result<std::vector<json::Json>> query_json_rows(sqlite::Connection& conn,
                                                        std::string_view sql,
                                                        const std::vector<sqlite::Value>& params);

}  // namespace operational
