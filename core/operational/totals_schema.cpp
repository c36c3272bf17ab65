/*
 * Turns the stored totals of the earlier table into counts of ids that stand for no live row, then
 * drops that table and its triggers. A check on the schema decides whether the script has anything
 * to carry over.
 */
#include "core/operational/totals_schema.h"

#include "core/operational/detail/remake_once.h"
#include "core/operational/detail/rows.h"

namespace operational {
namespace {

constexpr std::string_view kTotalsContext = "failed to bring the totals up to date";

// Asks for type 'table' because the view that replaces it has the same name: once the table is
// dropped this gives false, even with the view in place.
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
            ELSE MAX(0, last_pack - (SELECT COUNT(*) FROM pack WHERE status != 'Deleted')) END,
       CASE WHEN last_box >= total_boxes THEN last_box - total_boxes
            ELSE MAX(0, last_box - (SELECT COUNT(*) FROM boxes WHERE status != 'Deleted')) END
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

// Must run before the totals script, since kCarryOver creates operational_uncounted_ids without IF
// NOT EXISTS and the view needs the old table's name. With a last pack id of 10 and a stored total
// of 7, pack_ids becomes 3; a stored total of 12 is impossible, so 8 live packs are counted and it
// becomes 2. The old table is dropped last because the INSERT reads it.
common::Status migrate_totals(sqlite::Connection& conn) {
    return detail::remake_once(conn, kTotalsContext, earlier_totals, kCarryOver);
}

}  // namespace operational
