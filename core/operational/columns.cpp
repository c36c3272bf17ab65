/*
 * Makes adding a column repeatable by looking it up in the table's own column list first, since
 * SQLite's ADD COLUMN fails on a name that already exists.
 */
#include "core/operational/columns.h"

#include <string>

namespace operational {
namespace {

common::Result<bool> has_column(sqlite::Connection& conn, const std::string& table,
                                std::string_view column) {
    auto info = conn.prepare("PRAGMA table_info(" + table + ")");
    if (!info) return common::fail("failed to inspect " + table, info.error());
    while (true) {
        auto row = info->step();
        if (!row) return common::fail("failed to read " + table + " columns", row.error());
        // The rows ran out without a match. A missing table also lists no rows, so it ends here as
        // false and the error surfaces from the ALTER statement.
        if (!*row) return false;
        // The second column is the column's name; a row without a text name is passed over.
        if (info->column_type(1) == sqlite::ColumnType::Text && info->column_text(1) == column) {
            return true;
        }
    }
}

}  // namespace

common::Status add_missing_columns(sqlite::Connection& conn, std::string_view table,
                                   std::string_view column, std::string_view definition) {
    const std::string table_name(table);
    auto exists = has_column(conn, table_name, column);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) return common::ok();
    std::string alter = "ALTER TABLE " + table_name + " ADD COLUMN " + std::string(column) + " " +
                        std::string(definition);
    if (auto s = conn.exec(alter); !s) {
        return common::fail("failed to add " + table_name + "." + std::string(column), s.error());
    }
    return common::ok();
}

}  // namespace operational
