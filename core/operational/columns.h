#pragma once
// Brings an existing table of "client_data.db" up to date one column at a time: databases
// made by older releases keep their old tables (the schema script only creates missing
// ones), so the opener adds each newer column when it is not there yet. On a current
// database every call only reads.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <string_view>

namespace operational {

// Adds "<column> <definition>" to <table> unless a column of exactly that name (byte for
// byte) exists. Table and column names are written into the SQL unchanged: callers pass
// fixed names only. Errors: "failed to inspect <table>: ...", "failed to read <table>
// columns: ...", "failed to add <table>.<column>: ..." (a missing table fails here).
common::Status add_missing_columns(sqlite::Connection& conn, std::string_view table,
                                   std::string_view column, std::string_view definition);

}  // namespace operational
