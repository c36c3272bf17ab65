#include "core/operational/totals_schema.h"

#include "core/operational/detail/rows.h"

namespace operational {
namespace {

constexpr std::string_view kTotalsContext = "failed to bring the totals up to date";

common::Result<bool> earlier_totals(sqlite::Connection& conn) {
    auto row = detail::query_row(
        conn, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'operational_totals'",
        {});
    if (!row) return std::unexpected(row.error());
    return row->has_value();
}

// A count the earlier table held above its table's last id was wrong; such a total is counted
// from the rows instead.
constexpr std::string_view kCarryOver = R"sql(
CREATE TABLE operational_uncounted_ids (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    pack_ids INTEGER NOT NULL CHECK (pack_ids >= 0),
    box_ids INTEGER NOT NULL CHECK (box_ids >= 0)
);
INSERT INTO operational_uncounted_ids (id, pack_ids, box_ids)
SELECT 1,
       CASE WHEN last_pack >= total_units THEN last_pack - total_units
            ELSE last_pack - (SELECT COUNT(*) FROM pack WHERE status != 'Deleted') END,
       CASE WHEN last_box >= total_boxes THEN last_box - total_boxes
            ELSE last_box - (SELECT COUNT(*) FROM boxes WHERE status != 'Deleted') END
FROM (SELECT total_units, total_boxes,
             COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'pack'), 0) AS last_pack,
             COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'boxes'), 0) AS last_box
      FROM operational_totals WHERE id = 1);
DROP TRIGGER IF EXISTS operational_totals_pack_insert;
DROP TRIGGER IF EXISTS operational_totals_box_insert;
DROP TRIGGER IF EXISTS operational_totals_pack_delete;
DROP TRIGGER IF EXISTS operational_totals_pack_status;
DROP TRIGGER IF EXISTS operational_totals_box_delete;
DROP TRIGGER IF EXISTS operational_totals_box_status;
DROP TABLE operational_totals;
)sql";

}  // namespace

common::Status migrate_totals(sqlite::Connection& conn) {
    auto old = earlier_totals(conn);
    if (!old) return common::fail(std::string(kTotalsContext), old.error());
    if (!*old) return common::ok();
    // Checked again under the write lock: another connection may have carried it over meanwhile.
    auto s = conn.exec("BEGIN IMMEDIATE");
    if (s) {
        old = earlier_totals(conn);
        if (!old) s = std::unexpected(old.error());
    }
    if (s && *old) s = conn.exec(kCarryOver);
    if (s) s = conn.exec("COMMIT");
    if (!s) {
        if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
        return common::fail(std::string(kTotalsContext), s.error());
    }
    return common::ok();
}

}  // namespace operational
