/*
 * Gathers the production figures through a sequence of small queries on one connection, each
 * depending at most on an id found just before it: the open pallet leads to its box count, the
 * open box to its pack sums. The first step that fails ends the run with that step's context in
 * the message. The reading function takes no lock and opens no transaction; the public entry point
 * supplies both, so that the figures agree with each other.
 */
#include "core/operational/counters.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"

namespace operational {
namespace {

using detail::Row;

// The first row of a query in the step's own error context; none when there is no row.
common::Result<std::optional<Row>> read_step(sqlite::Connection& conn, std::string_view sql,
                                             detail::Params params, std::string_view context) {
    auto row = detail::query_row(conn, sql, params);
    if (!row) return std::unexpected(sql_context_error(context, row.error()));
    return std::move(*row);
}

}  // namespace

// The caller must already hold the connection. Without a surrounding transaction, a write by
// another connection between two steps could give figures from different states.
common::Result<Counters> read_counters(sqlite::Connection& conn, std::int64_t product_id) {
    Counters out;
    auto failed = [](std::string_view context, const common::Error& e) {
        return std::unexpected(sql_context_error(context, e));
    };

    const std::pair<const char*, const char*> latest[] = {
        {"SELECT number FROM pack WHERE status != 'Deleted' ORDER BY id DESC LIMIT 1",
         "read latest pack number"},
        {"SELECT number FROM boxes WHERE status != 'Deleted' ORDER BY id DESC LIMIT 1",
         "read latest box number"}};
    // Paired by index with the queries above: entry 0 is the pack, entry 1 the box. Reordering one
    // array means reordering the other.
    std::string* numbers[] = {&out.last_pack_number, &out.last_box_number};
    for (size_t i = 0; i < 2; ++i) {
        auto row = read_step(conn, latest[i].first, {}, latest[i].second);
        if (!row) return std::unexpected(row.error());
        // Stays "0" when the table has no row outside the "Deleted" status.
        std::string number = "0";
        if (*row) {
            auto text = detail::text_of((**row)[0]);
            if (!text) return failed(latest[i].second, text.error());
            number = std::move(*text);
        }
        *numbers[i] = std::move(number);
    }

    auto totals =
        read_step(conn, "SELECT total_units, total_boxes FROM operational_totals WHERE id = 1", {},
                  "read operational totals");
    if (!totals) return std::unexpected(totals.error());
    // The totals row is required: its absence is an error, whereas no open pallet or box is a
    // normal state.
    if (!*totals) return failed("read operational totals", common::Error{"Query returned no rows"});
    detail::RowReader totals_in(**totals);
    out.total_units = totals_in.integer();
    out.total_boxes = totals_in.integer();
    if (totals_in.error()) return failed("read operational totals", *totals_in.error());

    // If several pallets are open, the one with the highest id counts. With none open, the box
    // count stays 0.
    auto pallet =
        read_step(conn, "SELECT id FROM pallet WHERE status = 'Open' ORDER BY id DESC LIMIT 1", {},
                  "read open pallet");
    if (!pallet) return std::unexpected(pallet.error());
    std::int64_t boxes_in_pallet = 0;
    if (*pallet) {
        auto pallet_id = detail::int_of((**pallet)[0]);
        if (!pallet_id) return failed("read open pallet", pallet_id.error());
        // Counts closed boxes as well as open ones; only deleted ones are left out.
        auto count = read_step(
            conn, "SELECT COUNT(*) FROM boxes WHERE pallete_id = ?1 AND status != 'Deleted'",
            {*pallet_id}, "count boxes in pallet");
        if (!count) return std::unexpected(count.error());
        auto n = *count ? detail::int_of((**count)[0]) : common::Result<std::int64_t>(0);
        if (!n) return failed("count boxes in pallet", n.error());
        boxes_in_pallet = *n;
    }
    out.boxes_in_pallet = boxes_in_pallet;

    // A product id of 0 means any product, which needs a separate statement without the parameter.
    // In both forms the newest open box wins.
    auto box = product_id != 0 ? read_step(conn,
                                           "SELECT id, number FROM boxes WHERE status = 'Open' AND "
                                           "nomenclature_id = ?1 ORDER BY id DESC LIMIT 1",
                                           {product_id}, "read open box")
                               : read_step(conn,
                                           "SELECT id, number FROM boxes WHERE status = 'Open' "
                                           "ORDER BY id DESC LIMIT 1",
                                           {}, "read open box");
    if (!box) return std::unexpected(box.error());
    if (*box) {
        detail::RowReader box_in(**box);
        std::int64_t box_id = box_in.integer();
        std::string number = box_in.text();
        if (box_in.error()) return failed("read open box", *box_in.error());
        out.current_box = CurrentBox{box_id, number};
        // SUM over no rows is NULL, so COALESCE turns an empty box into weight 0. Packs of 1.5 and
        // 2.0 plus a deleted one of 3.0 give a count of 2 and a weight of 3.5.
        auto sums = read_step(conn,
                              "SELECT COUNT(*), COALESCE(SUM(weight_netto), 0) FROM pack WHERE "
                              "box_id = ?1 AND status != 'Deleted'",
                              {box_id}, "calculate current box counters");
        if (!sums) return std::unexpected(sums.error());
        if (*sums) {
            detail::RowReader sums_in(**sums);
            out.units_in_box = sums_in.integer();
            out.box_net_weight = sums_in.real();
            if (sums_in.error()) return failed("calculate current box counters", *sums_in.error());
        }
    }
    return out;
}

common::Result<Counters> get_latest_counters(const SharedDatabase& db,
                                             std::optional<std::int64_t> product_id) {
    // Declared before the transaction, so it is destroyed after it: the transaction ends while the
    // mutex is still held.
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    // One read transaction: in WAL mode every read below sees the same committed state.
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Deferred);
    if (!tx) return std::unexpected(sql_context_error("begin counters snapshot", tx.error()));
    // An absent product becomes 0, the any-product case. The result is not checked here, so a
    // failed read also passes through the rollback before it is returned.
    auto counters = read_counters(conn, product_id.value_or(0));
    (void)tx->rollback();  // nothing was written; ending the read releases the snapshot
    return counters;
}

}  // namespace operational
