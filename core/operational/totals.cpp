#include "core/operational/totals.h"

namespace operational {

common::Status recount_totals(sqlite::Connection& conn) {
    auto s = conn.exec(
        "UPDATE operational_totals SET total_units = (SELECT COUNT(*) FROM pack WHERE status != "
        "'Deleted'), total_boxes = (SELECT COUNT(*) FROM boxes WHERE status != 'Deleted') WHERE "
        "id = 1");
    if (!s) return common::fail("count the totals again", s.error());
    return common::ok();
}

}  // namespace operational
