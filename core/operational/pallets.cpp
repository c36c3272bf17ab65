/*
 * Opens, closes and reads pallets through SQL on the pallet, boxes and pack tables. The current
 * pallet is derived, not stored: it is the Open row with the highest id, looked up afresh by each
 * operation that needs it. Closing runs in a write transaction, while the two reading operations
 * hold the shared lock from their first query to their last so that the results agree. Functions
 * that take a bare connection neither lock nor begin a transaction and leave both to the caller.
 */
#include "core/operational/pallets.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/write_transaction.h"

#include <chrono>

namespace operational {
namespace {

// Attempt 0 uses the plain number, so the suffixes end at 49. The failure text in open_new_pallet
// spells this count out and has to change with it.
constexpr int kPalletNumberAttempts = 50;

common::Result<std::optional<std::int64_t>> newest_open_pallet(sqlite::Connection& conn) {
    auto row = detail::query_row(
        conn, "SELECT id FROM pallet WHERE status = 'Open' ORDER BY id DESC LIMIT 1");
    if (!row) return std::unexpected(row.error());
    // The outer result tells whether the query worked, the inner optional whether a pallet is
    // open. Callers test both, in that order.
    if (!*row) return std::optional<std::int64_t>{};
    auto id = detail::int_of((**row)[0]);
    if (!id) return std::unexpected(id.error());
    return std::optional<std::int64_t>{*id};
}

}  // namespace

// Lets the insert itself find out whether a number is taken instead of asking first, which relies
// on the table refusing duplicate numbers. It works on the caller's connection, so a pallet opened
// by close_pallet belongs to the same transaction as the closing.
common::Result<std::int64_t> open_new_pallet(sqlite::Connection& conn) {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // A clock set before 1970 gives a negative count; it becomes 0, so the number is "P0" and
    // never carries a minus sign.
    std::string base = "P" + std::to_string(now < 0 ? 0 : now);
    for (int attempt = 0; attempt < kPalletNumberAttempts; ++attempt) {
        // The clock is read once, so retries differ only in the suffix: if P1700000000000 is
        // taken, the next tries are P1700000000000_1 and P1700000000000_2.
        std::string candidate = attempt == 0 ? base : base + "_" + std::to_string(attempt);
        auto inserted = detail::execute(
            conn, "INSERT INTO pallet (number, status) VALUES (?1, 'Open')", {candidate});
        if (inserted) return conn.last_insert_rowid();
        // Only a duplicate number is worth another try; any other error ends the loop. The check
        // looks at the connection's last error, so no other statement may run between the insert
        // and this line.
        if (!detail::last_error_is_unique_violation(conn)) {
            return std::unexpected(sql_context_error("failed to create pallet", inserted.error()));
        }
    }
    return common::fail("failed to allocate a unique pallet number after 50 attempts");
}

// The order of the steps matters: empty boxes are closed first, so the boxes still open afterwards
// are exactly those with packs; these move away, and the pallet itself is closed last. Each error
// return leaves before the commit.
common::Result<std::optional<std::int64_t>> close_pallet(const SharedDatabase& db) {
    auto tx = detail::WriteTransaction::begin(db, "failed to begin close-pallet transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();
    auto pallet = newest_open_pallet(conn);
    if (!pallet) return std::unexpected(sql_context_error("find current pallet", pallet.error()));
    // Having no open pallet is a success with an empty answer. The transaction is still ended by a
    // commit although nothing was written.
    if (!*pallet) {
        if (auto s = tx->commit("failed to commit close-pallet transaction"); !s) {
            return std::unexpected(s.error());
        }
        return std::optional<std::int64_t>{};
    }
    std::int64_t pallet_id = **pallet;

    // A box counts as empty when it has no packs or only packs marked Deleted. One pack in any
    // other status keeps the box open.
    auto closed = detail::execute(
        conn,
        "UPDATE boxes SET status = 'Closed', updated_at = CURRENT_TIMESTAMP WHERE pallete_id = "
        "?1 AND status = 'Open' AND NOT EXISTS (SELECT 1 FROM pack p WHERE p.box_id = boxes.id "
        "AND p.status != 'Deleted')",
        {pallet_id});
    if (!closed)
        return std::unexpected(sql_context_error("close empty pallet boxes", closed.error()));

    // The ids are collected before any box is moved, so the updates below do not change a result
    // that is still being read.
    auto stray = detail::query_rows(
        conn, "SELECT id FROM boxes WHERE pallete_id = ?1 AND status = 'Open'", {pallet_id},
        {"prepare stray box query", "query stray boxes", "read stray boxes"});
    if (!stray) return std::unexpected(stray.error());
    // A new pallet is opened only when there is something to move, and all moved boxes share it.
    // With open box 4 empty and open box 5 holding a pack, 4 is closed and 5 goes to the new
    // pallet, still Open.
    if (!stray->empty()) {
        auto new_pallet = open_new_pallet(conn);
        if (!new_pallet) return std::unexpected(new_pallet.error());
        for (const detail::Row& row : *stray) {
            auto box_id = detail::int_of(row[0]);
            if (!box_id)
                return std::unexpected(sql_context_error("read stray boxes", box_id.error()));
            auto moved = detail::execute(
                conn,
                "UPDATE boxes SET pallete_id = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
                {*new_pallet, *box_id});
            if (!moved) {
                return std::unexpected(sql_context_error("re-home in-progress box", moved.error()));
            }
        }
    }
    // Closes by the id found at the start. Looking up the newest open pallet again here could
    // return the one just opened for the moved boxes.
    auto done = detail::execute(
        conn, "UPDATE pallet SET status = 'Closed', updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
        {pallet_id});
    if (!done) return std::unexpected(sql_context_error("close pallet", done.error()));
    if (auto s = tx->commit("failed to commit close-pallet transaction"); !s) {
        return std::unexpected(s.error());
    }
    return std::optional<std::int64_t>{pallet_id};
}

// Uses the same filter and order as newest_open_pallet; the two must stay alike, or closing and
// displaying would mean different pallets.
common::Result<std::optional<OpenPalletRow>> newest_open_pallet_row(sqlite::Connection& conn) {
    auto rows = query_table_rows(
        conn, "SELECT * FROM pallet WHERE status = 'Open' ORDER BY id DESC LIMIT 1", {});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<OpenPalletRow>{};
    TableRow& row = rows->front();
    // The id is taken out first because the next line moves the row away.
    std::int64_t id = row.integer("id").value_or(0);
    return std::optional<OpenPalletRow>{OpenPalletRow{std::move(row), id}};
}

common::Result<std::optional<OpenPalletContent>> open_pallet_content(
    const SharedDatabase& db, std::optional<std::int64_t> product_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    auto open_pallet = newest_open_pallet_row(conn);
    if (!open_pallet) return std::unexpected(open_pallet.error());
    if (!*open_pallet) return std::optional<OpenPalletContent>{};
    OpenPalletContent content;
    // Moves only the row out; the id beside it is a separate field and can still be read on the
    // next line.
    content.pallet = std::move((*open_pallet)->row);
    std::int64_t pallet_id = (*open_pallet)->id;

    // The product narrows only this query. With open boxes 7 (product 1) and 9 (product 2), asking
    // for product 1 gives box 7, and asking without a product gives box 9.
    auto open_boxes =
        product_id ? query_table_rows(conn,
                                      "SELECT * FROM boxes WHERE pallete_id = ?1 AND status = "
                                      "'Open' AND nomenclature_id = ?2 ORDER BY id DESC LIMIT 1",
                                      {pallet_id, *product_id})
                   : query_table_rows(conn,
                                      "SELECT * FROM boxes WHERE pallete_id = ?1 AND status = "
                                      "'Open' ORDER BY id DESC LIMIT 1",
                                      {pallet_id});
    if (!open_boxes) return std::unexpected(open_boxes.error());
    if (!open_boxes->empty()) content.open_box = std::move(open_boxes->front());

    // No status filter here: closed and deleted boxes of the pallet are listed too.
    auto boxes = query_table_rows(
        conn, "SELECT * FROM boxes WHERE pallete_id = ?1 ORDER BY id DESC", {pallet_id});
    if (!boxes) return std::unexpected(boxes.error());
    content.boxes_in_pallet = std::move(*boxes);

    // Packs are read only when an open box was found and its id is an integer; otherwise the list
    // stays empty. Packs marked Deleted are included.
    if (auto box_id = content.open_box ? content.open_box->integer("id") : std::nullopt) {
        auto rows = query_table_rows(conn, "SELECT * FROM pack WHERE box_id = ?1 ORDER BY id DESC",
                                     {*box_id});
        if (!rows) return std::unexpected(rows.error());
        content.packs_in_current_box = std::move(*rows);
    }
    return std::optional<OpenPalletContent>{std::move(content)};
}

common::Result<OpenWorkSummary> open_work_summary(const SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    OpenWorkSummary summary;

    // Runs a query that yields a single number and puts the context in front of each error.
    // COUNT(*) gives a row even for an empty table, so the no-row branch is only a guard.
    auto count = [&](std::string_view sql,
                     std::string_view context) -> common::Result<std::int64_t> {
        auto row = detail::query_row(conn, sql);
        if (!row) return std::unexpected(sql_context_error(context, row.error()));
        if (!*row) return std::unexpected(sql_context_error(context, common::Error{"no row"}));
        auto n = detail::int_of((**row)[0]);
        if (!n) return std::unexpected(sql_context_error(context, n.error()));
        return *n;
    };
    auto open_boxes = count("SELECT COUNT(*) FROM boxes WHERE status = 'Open'", "count open boxes");
    if (!open_boxes) return std::unexpected(open_boxes.error());
    summary.open_boxes = *open_boxes;

    // Number and product come from one row, so they describe the same box. Without an open box
    // both stay empty.
    auto latest = detail::query_row(
        conn,
        "SELECT number, nomenclature_id FROM boxes WHERE status = 'Open' ORDER BY id DESC LIMIT 1");
    if (!latest) return std::unexpected(sql_context_error("read latest open box", latest.error()));
    if (*latest) {
        auto number = detail::text_of((**latest)[0]);
        if (!number)
            return std::unexpected(sql_context_error("read latest open box", number.error()));
        summary.newest_open_box_number = std::move(*number);
        // A product that is not an integer leaves the field empty, whereas an unreadable number
        // above fails the whole summary.
        if (auto product = detail::int_of((**latest)[1]))
            summary.newest_open_box_product = *product;
    }

    // A pallet with no boxes, or only deleted ones, is not counted; a single closed box is enough
    // to count it.
    auto open_pallets = count(
        "SELECT COUNT(*) FROM pallet p WHERE p.status = 'Open' AND EXISTS (SELECT 1 FROM boxes b "
        "WHERE b.pallete_id = p.id AND b.status != 'Deleted')",
        "count open pallets");
    if (!open_pallets) return std::unexpected(open_pallets.error());
    summary.open_pallets = *open_pallets;
    return summary;
}

}  // namespace operational
