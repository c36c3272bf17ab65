/*
 * Corrects row 1 of operational_uncounted_ids, the counts that are taken off each table's last id
 * to give the totals.
 */
#include "core/operational/totals.h"

#include "core/operational/detail/rows.h"

namespace operational {

// With a last pack id of 10 and 7 live packs, pack_ids becomes 3. COALESCE gives 0 for a table
// with no sequence row yet, and MAX keeps the count from going negative.
common::Status recount_totals(sqlite::Connection& conn) {
    auto s = conn.exec(
        "UPDATE operational_uncounted_ids SET pack_ids = MAX(0, COALESCE((SELECT seq FROM "
        "sqlite_sequence WHERE name = 'pack'), 0) - (SELECT COUNT(*) FROM pack WHERE status != "
        "'Deleted')), box_ids = MAX(0, COALESCE((SELECT seq FROM sqlite_sequence WHERE name = "
        "'boxes'), 0) - (SELECT COUNT(*) FROM boxes WHERE status != 'Deleted')) WHERE id = 1");
    if (!s) return common::fail("count the totals again", s.error());
    return common::ok();
}

common::Status count_skipped_pack_ids(sqlite::Connection& conn, std::int64_t skipped) {
    // A sequence raised by 5 with skipped = 5 leaves the total as it was.
    auto s = detail::execute(
        conn, "UPDATE operational_uncounted_ids SET pack_ids = pack_ids + ?1 WHERE id = 1",
        {skipped});
    if (!s) return common::fail("count the skipped pack ids", s.error());
    return common::ok();
}

}  // namespace operational
