/*
 * Closes boxes and soft-deletes packs and boxes in the database, keeping the stored weights of a
 * box and its pallet in step. Functions that take a SharedDatabase open their own write
 * transaction and commit as the last step, so an error return comes before a successful commit.
 * close_box_when_full and delete_box_rows take a connection instead and leave the transaction, and
 * its undoing on error, to the caller. A box goes from 'Open' to 'Closed' with weights supplied by
 * the caller in close_box, or worked out from its packs in the other closing functions.
 */
#include "core/operational/boxes.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/write_transaction.h"
#include "core/operational/payload_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace operational {
namespace {

constexpr std::array<std::string_view, 3> kCloseBoxFields = {"boxId", "weightNetto",
                                                             "weightBrutto"};

common::Status check_id(std::int64_t id, std::string_view name) {
    if (id <= 0) return common::fail(std::string(name) + " must be a positive integer");
    return common::ok();
}

// isfinite is needed beside the sign test because NaN < 0 is false and would pass. Zero is
// allowed.
common::Status check_weight(double w, std::string_view name) {
    if (!std::isfinite(w) || w < 0) {
        return common::fail(std::string(name) + " must be a finite non-negative number");
    }
    return common::ok();
}

// Stops at zero: a stored 1.2 less 1.5 gives 0, not -0.3. This matters where the stored weight was
// NULL and was read as 0.
double lowered(double stored, double removed) {
    return std::max(stored - removed, 0.0);
}

struct StoredBox {
    std::int64_t pallet_id = 0;
    std::string status;
    double netto = 0, brutto = 0;  // NULL reads as 0
};

// The box row a deletion works from; "Box not found" when there is none, database errors
// under `context`.
common::Result<StoredBox> read_box(sqlite::Connection& conn, std::int64_t box_id,
                                   std::string_view context) {
    auto row = detail::query_row(conn,
                                 "SELECT pallete_id, status, COALESCE(weight_netto, 0), "
                                 "COALESCE(weight_brutto, 0) FROM boxes WHERE id = ?1",
                                 {box_id});
    if (!row) return std::unexpected(sql_context_error(context, row.error()));
    if (!*row) return common::fail("Box not found");
    detail::RowReader in(**row);
    StoredBox box;
    // The reads must follow the order of the SELECT list. One look at in.error() after the last of
    // them covers all four.
    box.pallet_id = in.integer();
    box.status = in.text();
    box.netto = in.real();
    box.brutto = in.real();
    if (in.error()) return std::unexpected(sql_context_error(context, *in.error()));
    return box;
}

}  // namespace

// Checks the shape first, then the three fields in turn, and returns the first error found. The
// range checks on the id and the weights are in close_box.
common::Result<CloseBoxPayload> read_close_box_payload(const json::Json& payload) {
    PayloadReader in(payload, kCloseBoxFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto id = in.required_i64("boxId");
    if (!id) return std::unexpected(id.error());
    auto netto = in.required_f64("weightNetto");
    if (!netto) return std::unexpected(netto.error());
    auto brutto = in.required_f64("weightBrutto");
    if (!brutto) return std::unexpected(brutto.error());
    return CloseBoxPayload{*id, *netto, *brutto};
}

// Closes the box with the weights the caller supplies; its packs are neither counted nor compared
// with them. False is not an error: it means that no open box has this id, be it unknown, already
// closed or deleted.
common::Result<bool> close_box(const SharedDatabase& db, const CloseBoxPayload& p) {
    if (auto s = check_id(p.box_id, "boxId"); !s) return std::unexpected(s.error());
    if (auto s = check_weight(p.weight_netto, "weightNetto"); !s) return std::unexpected(s.error());
    if (auto s = check_weight(p.weight_brutto, "weightBrutto"); !s)
        return std::unexpected(s.error());
    auto tx = detail::WriteTransaction::begin(db, "failed to begin close-box transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();
    // The status condition makes test and change one statement, so a second close changes no row
    // and cannot overwrite the weights of the first.
    auto changed = detail::execute(
        conn,
        "UPDATE boxes SET status = 'Closed', weight_netto = ?1, weight_brutto = ?2, updated_at "
        "= CURRENT_TIMESTAMP WHERE id = ?3 AND status = 'Open'",
        {p.weight_netto, p.weight_brutto, p.box_id});
    if (!changed) {
        return std::unexpected(
            sql_context_error("failed to close box " + std::to_string(p.box_id), changed.error()));
    }
    if (*changed == 0) {
        tx->rollback();
        return false;
    }
    if (auto s = tx->commit("failed to commit close-box transaction"); !s) {
        return std::unexpected(s.error());
    }
    return true;
}

// A limit below 1 stands for no counter, and such a box is never full. With a limit of 12, 11
// packs give false, 12 or more give true.
bool box_is_full(std::int64_t limit, std::int64_t packs) {
    return limit >= 1 && packs >= limit;
}

namespace {

// The open box `box_id` with its product's counter and box container, its packs not yet
// counted; none when it is not open.
common::Result<std::optional<ClosedBox>> read_open_box(sqlite::Connection& conn,
                                                       std::int64_t box_id, double& tare_kg) {
    // The LEFT JOINs keep a box whose product or container row is missing; it then reads with
    // limit 0 or tare 0 instead of vanishing from the result.
    auto box = detail::query_row(conn,
                                 "SELECT b.number, b.status, COALESCE(n.close_box_counter, 0), "
                                 "COALESCE(c.weight, 0) FROM boxes b LEFT JOIN nomenclature n ON "
                                 "n.id = b.nomenclature_id LEFT JOIN container c ON c.id = "
                                 "n.box_container_id WHERE b.id = ?1",
                                 {box_id});
    if (!box) return std::unexpected(sql_context_error("read box to close", box.error()));
    if (!*box) return std::optional<ClosedBox>{};
    detail::RowReader box_in(**box);
    ClosedBox closed{.id = box_id, .number = box_in.text()};
    const std::string status = box_in.text();
    closed.limit = box_in.integer();
    const double tare_grams = box_in.real();
    if (box_in.error())
        return std::unexpected(sql_context_error("read box to close", *box_in.error()));
    if (status != "Open") return std::optional<ClosedBox>{};
    // The container weight is divided by 1000 to get kilograms: 350 becomes 0.35. A zero, negative
    // or non-finite value counts as no tare. `tare_kg` is written only when the box is open.
    tare_kg = std::isfinite(tare_grams) && tare_grams > 0 ? tare_grams / 1000 : 0;
    return std::optional<ClosedBox>{std::move(closed)};
}

// The live packs of `box` and their weights, with its box container `tare_kg`.
common::Status count_box_packs(sqlite::Connection& conn, ClosedBox& box, double tare_kg) {
    // SUM over no rows is NULL, hence the COALESCE: a box without live packs gets 0 packs and a
    // net weight of 0.
    auto sums = detail::query_row(conn,
                                  "SELECT COUNT(*), COALESCE(SUM(weight_netto), 0) FROM pack "
                                  "WHERE box_id = ?1 AND status != 'Deleted'",
                                  {box.id});
    if (!sums) return std::unexpected(sql_context_error("count box packs", sums.error()));
    if (*sums) {
        detail::RowReader sums_in(**sums);
        box.packs = sums_in.integer();
        box.weight_netto = sums_in.real();
        if (sums_in.error())
            return std::unexpected(sql_context_error("count box packs", *sums_in.error()));
    }
    if (!std::isfinite(box.weight_netto) || box.weight_netto < 0) box.weight_netto = 0;
    // The gross weight is the packs' net weight plus the box container; the packs' own
    // weight_brutto is not read. Twelve packs of 0.5 with a container of 0.35 give 6.0 net and
    // 6.35 gross.
    box.weight_brutto = box.weight_netto + tare_kg;
    return common::ok();
}

// The open box `box_id` with its live packs and their weights; none when it is not open.
common::Result<std::optional<ClosedBox>> read_box_to_close(sqlite::Connection& conn,
                                                           std::int64_t box_id) {
    double tare_kg = 0;
    auto box = read_open_box(conn, box_id, tare_kg);
    if (!box || !*box) return box;
    if (auto s = count_box_packs(conn, **box, tare_kg); !s) return std::unexpected(s.error());
    return box;
}

// A box that is not open changes no row and still gives ok. The callers have read it as 'Open' on
// the same connection just before.
common::Status mark_closed(sqlite::Connection& conn, const ClosedBox& box) {
    auto changed = detail::execute(
        conn,
        "UPDATE boxes SET status = 'Closed', weight_netto = ?1, weight_brutto = ?2, updated_at "
        "= CURRENT_TIMESTAMP WHERE id = ?3 AND status = 'Open'",
        {box.weight_netto, box.weight_brutto, box.id});
    if (!changed)
        return std::unexpected(
            sql_context_error("failed to close box " + std::to_string(box.id), changed.error()));
    return common::ok();
}

}  // namespace

// Runs on the caller's connection and neither begins nor commits a transaction. Returns the closed
// box, or none when the box is unknown, not open, without a counter or not yet full; in those
// cases nothing has been written. The tests go from cheap to costly, and the weights are summed
// last.
common::Result<std::optional<ClosedBox>> close_box_when_full(sqlite::Connection& conn,
                                                             std::int64_t box_id) {
    double tare_kg = 0;
    auto box = read_open_box(conn, box_id, tare_kg);
    if (!box || !*box) return box;
    // A product without a counter grows one box all day: its packs are not counted, so a
    // record costs the same at the ten-thousandth pack as at the first.
    if (!box_is_full((*box)->limit, std::numeric_limits<std::int64_t>::max()))
        return std::optional<ClosedBox>{};
    // Counted from the index alone; the packs' weights are read only for the box that is full.
    auto live = detail::query_row(
        conn, "SELECT COUNT(*) FROM pack WHERE box_id = ?1 AND status != 'Deleted'", {box_id});
    if (!live) return std::unexpected(sql_context_error("count box packs", live.error()));
    auto packs = live->has_value() ? detail::int_of((**live)[0]) : common::Result<std::int64_t>(0);
    if (!packs) return std::unexpected(sql_context_error("count box packs", packs.error()));
    if (!box_is_full((*box)->limit, *packs)) return std::optional<ClosedBox>{};
    if (auto s = count_box_packs(conn, **box, tare_kg); !s) return std::unexpected(s.error());
    // The count read together with the weights has the last word, since it is the one returned in
    // the box.
    if (!box_is_full((*box)->limit, (*box)->packs)) return std::optional<ClosedBox>{};
    if (auto s = mark_closed(conn, **box); !s) return std::unexpected(s.error());
    return box;
}

common::Result<std::optional<ClosedBox>> close_box_with_its_packs(const SharedDatabase& db,
                                                                  std::int64_t box_id) {
    return close_box_with_its_packs(db, box_id, {});
}

// Closes the box whatever its limit: 3 packs are enough where the counter is 12, but a box without
// live packs is an error. `before_commit` runs after the box is marked closed and inside the same
// transaction, so what it writes through the connection is committed together with the closing,
// and its error returns before the commit.
common::Result<std::optional<ClosedBox>> close_box_with_its_packs(
    const SharedDatabase& db, std::int64_t box_id, const CloseBoxStep& before_commit) {
    if (auto s = check_id(box_id, "boxId"); !s) return std::unexpected(s.error());
    auto tx = detail::WriteTransaction::begin(db, "failed to begin close-box transaction");
    if (!tx) return std::unexpected(tx.error());
    auto box = read_box_to_close(tx->conn(), box_id);
    if (!box) return std::unexpected(box.error());
    // Not an error: the box is unknown or no longer open, and nothing has been written.
    if (!*box) return box;
    if ((*box)->packs < 1) return common::fail("в текущем коробе нет упаковок");
    if (auto s = mark_closed(tx->conn(), **box); !s) return std::unexpected(s.error());
    if (before_commit) {
        if (auto s = before_commit(tx->conn(), **box); !s) return std::unexpected(s.error());
    }
    if (auto s = tx->commit("failed to commit close-box transaction"); !s)
        return std::unexpected(s.error());
    return box;
}

// Marks the pack deleted and takes its weights off the box and the pallet in one transaction. The
// row itself stays; its status keeps it out of later counts. For a pack of 0.5, a box at 6.0 goes
// to 5.5 and a pallet at 20.0 to 19.5.
common::Result<DeletedPack> delete_pack(const SharedDatabase& db, std::int64_t pack_id) {
    if (auto s = check_id(pack_id, "packId"); !s) return std::unexpected(s.error());
    auto tx = detail::WriteTransaction::begin(db, "failed to begin delete-pack transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();

    auto pack = detail::query_row(
        conn, "SELECT box_id, status, weight_netto, weight_brutto FROM pack WHERE id = ?1",
        {pack_id});
    if (!pack) return std::unexpected(sql_context_error("find pack", pack.error()));
    if (!*pack) return common::fail("Pack not found");
    detail::RowReader pack_in(**pack);
    std::int64_t box_id = pack_in.integer();
    std::string pack_status = pack_in.text();
    double pack_netto = pack_in.real(), pack_brutto = pack_in.real();
    if (pack_in.error()) return std::unexpected(sql_context_error("find pack", *pack_in.error()));
    // Without this test a repeated call would subtract the same weights a second time.
    if (pack_status == "Deleted") return common::fail("Pack already deleted");

    auto box = read_box(conn, box_id, "find pack box");
    if (!box) return std::unexpected(box.error());
    std::int64_t pallet_id = box->pallet_id;
    // A box marked 'Deleted' is refused here too, with the same message.
    if (box->status != "Open") return common::fail("Cannot delete pack from a closed box");

    // %f keeps the milliseconds, which the CURRENT_TIMESTAMP used for the box and pallet rows does
    // not have.
    auto marked = detail::execute(conn,
                                  "UPDATE pack SET status = 'Deleted', deleted_at = "
                                  "strftime('%Y-%m-%d %H:%M:%f','now') WHERE id = ?1",
                                  {pack_id});
    if (!marked) return std::unexpected(sql_context_error("mark pack deleted", marked.error()));
    auto box_weights = detail::execute(
        conn,
        "UPDATE boxes SET weight_netto = ?1, weight_brutto = ?2, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = ?3",
        {lowered(box->netto, pack_netto), lowered(box->brutto, pack_brutto), box_id});
    if (!box_weights) {
        return std::unexpected(
            sql_context_error("update box weights after pack deletion", box_weights.error()));
    }

    auto pallet = detail::query_row(conn,
                                    "SELECT COALESCE(weight_netto, 0), COALESCE(weight_brutto, "
                                    "0) FROM pallet WHERE id = ?1",
                                    {pallet_id});
    if (!pallet) return std::unexpected(sql_context_error("find pack pallet", pallet.error()));
    // A missing pallet row is passed over: the pack is still deleted and the box still lowered.
    // delete_box_rows, by contrast, fails when there is no pallet.
    if (*pallet) {
        detail::RowReader pallet_in(**pallet);
        double pallet_netto = pallet_in.real(), pallet_brutto = pallet_in.real();
        if (pallet_in.error()) {
            return std::unexpected(sql_context_error("find pack pallet", *pallet_in.error()));
        }
        auto pallet_weights = detail::execute(
            conn,
            "UPDATE pallet SET weight_netto = ?1, weight_brutto = ?2, updated_at = "
            "CURRENT_TIMESTAMP WHERE id = ?3",
            {lowered(pallet_netto, pack_netto), lowered(pallet_brutto, pack_brutto), pallet_id});
        if (!pallet_weights) {
            return std::unexpected(sql_context_error("update pallet weights after pack deletion",
                                                     pallet_weights.error()));
        }
    }
    if (auto s = tx->commit("failed to commit delete-pack transaction"); !s) {
        return std::unexpected(s.error());
    }
    return DeletedPack{box_id};
}

// Changes several rows without a transaction of its own. An error after the first update leaves
// the earlier ones pending on the connection, so the caller must not commit after an error.
common::Result<DeletedBox> delete_box_rows(sqlite::Connection& conn, std::int64_t box_id) {
    auto box = read_box(conn, box_id, "find box");
    if (!box) return std::unexpected(box.error());
    std::int64_t pallet_id = box->pallet_id;
    // Keeps the pallet from being lowered twice for one box. A 'Closed' box may be deleted, unlike
    // a pack inside one; beyond this test it is the pallet's status that decides.
    if (box->status == "Deleted") return common::fail("Box already deleted");

    auto pallet = detail::query_row(conn,
                                    "SELECT status, COALESCE(weight_netto, 0), "
                                    "COALESCE(weight_brutto, 0) FROM pallet WHERE id = ?1",
                                    {pallet_id});
    if (!pallet) return std::unexpected(sql_context_error("find box pallet", pallet.error()));
    if (!*pallet) return common::fail("Pallet not found");
    detail::RowReader pallet_in(**pallet);
    std::string pallet_status = pallet_in.text();
    double pallet_netto = pallet_in.real(), pallet_brutto = pallet_in.real();
    if (pallet_in.error()) {
        return std::unexpected(sql_context_error("find box pallet", *pallet_in.error()));
    }
    if (pallet_status != "Open") return common::fail("Cannot delete box from a closed pallet");

    auto marked = detail::execute(
        conn, "UPDATE boxes SET status = 'Deleted', updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
        {box_id});
    if (!marked) return std::unexpected(sql_context_error("mark box deleted", marked.error()));
    // Packs deleted earlier are left out so that they keep their own deleted_at.
    auto packs = detail::execute(conn,
                                 "UPDATE pack SET status = 'Deleted', deleted_at = "
                                 "strftime('%Y-%m-%d %H:%M:%f','now') WHERE box_id = ?1 AND "
                                 "status != 'Deleted'",
                                 {box_id});
    if (!packs) return std::unexpected(sql_context_error("mark box packs deleted", packs.error()));
    // Takes off the box's stored weights, not a sum over its packs, because delete_pack has
    // already lowered both box and pallet for packs removed one by one. The box row keeps its own
    // weights.
    auto weights = detail::execute(
        conn,
        "UPDATE pallet SET weight_netto = ?1, weight_brutto = ?2, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = ?3",
        {lowered(pallet_netto, box->netto), lowered(pallet_brutto, box->brutto), pallet_id});
    if (!weights) {
        return std::unexpected(
            sql_context_error("update pallet weights after box deletion", weights.error()));
    }
    return DeletedBox{pallet_id};
}

common::Result<DeletedBox> delete_box(const SharedDatabase& db, std::int64_t box_id) {
    if (auto s = check_id(box_id, "boxId"); !s) return std::unexpected(s.error());
    auto tx = detail::WriteTransaction::begin(db, "failed to begin delete-box transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();
    // delete_box_rows does not check the id's range, so that is done above. Its error returns
    // before the commit.
    auto reply = delete_box_rows(conn, box_id);
    if (!reply) return std::unexpected(reply.error());
    if (auto s = tx->commit("failed to commit delete-box transaction"); !s) {
        return std::unexpected(s.error());
    }
    return reply;
}

}  // namespace operational
