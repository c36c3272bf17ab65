#include "core/operational/pack_requests_schema.h"

#include "core/operational/detail/remake_once.h"
#include "core/operational/detail/rows.h"

namespace operational {
namespace {

constexpr std::string_view kRecordKeysContext = "failed to bring the record keys up to date";

// Whether the table is of an earlier form: one kept by its rowid with a second b-tree for its key,
// or one that kept a copy of its pack's box, box number and barcode.
common::Result<bool> earlier_form(sqlite::Connection& conn) {
    auto row = detail::query_row(
        conn, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'pack_requests'", {});
    if (!row) return std::unexpected(row.error());
    if (!*row) return false;
    auto sql = detail::text_of((**row)[0]);
    if (!sql) return std::unexpected(sql.error());
    return sql->find("WITHOUT ROWID") == std::string::npos ||
           sql->find("box_number") != std::string::npos;
}

}  // namespace

common::Status migrate_pack_requests(sqlite::Connection& conn) {
    return detail::remake_once(
        conn, kRecordKeysContext, earlier_form,
        "CREATE TABLE pack_requests_keyed (request_key TEXT PRIMARY KEY NOT NULL, pack_id INTEGER "
        "NOT NULL, new_box_created INTEGER NOT NULL) WITHOUT ROWID; INSERT INTO "
        "pack_requests_keyed SELECT request_key, pack_id, new_box_created FROM pack_requests; "
        "DROP TABLE pack_requests; ALTER TABLE pack_requests_keyed RENAME TO pack_requests");
}

}  // namespace operational
