/*
 * Lists, advances, completes and deletes rows of the print_jobs table. Progress and completion
 * first read the job and then write inside one write transaction, so their decision and their
 * update belong together; listing and deleting need a single statement and take only the shared
 * lock. Completion also touches boxes: it removes the product's empty open boxes and refuses to
 * finish while another open box of that product remains.
 */
#include "core/operational/print_tasks.h"

#include "core/operational/boxes.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/text.h"
#include "core/operational/detail/write_transaction.h"

#include <cmath>

namespace operational {
namespace {

// Runs before a lock or transaction is taken, so an id of 0 or below never reaches the database.
common::Status check_job_id(std::int64_t job_id) {
    if (job_id < 1) return common::fail("jobId must be a positive integer");
    return common::ok();
}

std::string not_found(std::int64_t job_id) {
    return "Print job #" + std::to_string(job_id) + " not found";
}

}  // namespace

common::Result<std::vector<TableRow>> list_print_jobs(
    const SharedDatabase& db, const std::optional<std::string>& status_filter) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // The filter is a view into the caller's string, not a copy. A filter of blanks only trims to
    // nothing and lists every job, as if none were given.
    std::string_view filter = status_filter ? detail::trim(*status_filter) : std::string_view();
    // Without a filter, running jobs come first, then pending, then completed, newest first within
    // each group. A status outside these three gives NULL in the CASE, which SQLite sorts ahead of
    // 0.
    return filter.empty()
               ? query_table_rows(
                     lock->connection(),
                     "SELECT * FROM print_jobs ORDER BY CASE status WHEN 'in_progress' "
                     "THEN 0 WHEN 'pending' THEN 1 WHEN 'completed' THEN 2 END, "
                     "created_at DESC",
                     {})
               : query_table_rows(
                     lock->connection(),
                     "SELECT * FROM print_jobs WHERE status = ?1 ORDER BY created_at DESC",
                     {std::string(detail::first_chars(filter, 32))});
}

// Sets the printed quantity to the given total; it does not add to the stored one.
common::Result<PrintJobProgress> update_print_job_progress(const SharedDatabase& db,
                                                           std::int64_t job_id,
                                                           double printed_qty) {
    if (auto s = check_job_id(job_id); !s) return std::unexpected(s.error());
    // The finite check is needed besides the sign check, because NaN < 0 is false and NaN would
    // pass.
    if (!std::isfinite(printed_qty) || printed_qty < 0) {
        return common::fail("printedQty must be a finite non-negative number");
    }
    auto tx = detail::WriteTransaction::begin(db, "failed to begin print-job progress transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();

    auto row =
        detail::query_row(conn, "SELECT quantity FROM print_jobs WHERE job_id = ?1", {job_id});
    if (!row) return std::unexpected(sql_context_error("find print job", row.error()));
    if (!*row) return common::fail(not_found(job_id));
    auto quantity = detail::real_of((**row)[0]);
    if (!quantity) return std::unexpected(sql_context_error("find print job", quantity.error()));

    // With a quantity of 100, 99.5 gives in_progress and 100 or more gives completed. The status
    // is worked out afresh on each call, whatever it was before.
    std::string status = *quantity <= printed_qty ? "completed" : "in_progress";
    // ?2 is used twice, as the new status and to decide whether completed_at is stamped; otherwise
    // completed_at keeps its value.
    auto updated = detail::execute(
        conn,
        "UPDATE print_jobs SET printed_qty = ?1, status = ?2, completed_at = CASE WHEN ?2 = "
        "'completed' THEN CURRENT_TIMESTAMP ELSE completed_at END WHERE job_id = ?3",
        {printed_qty, status, job_id});
    if (!updated)
        return std::unexpected(sql_context_error("update print job progress", updated.error()));
    if (auto s = tx->commit("update print job progress"); !s) {
        return std::unexpected(s.error());
    }
    return PrintJobProgress{std::move(status), printed_qty, *quantity};
}

// The product's empty boxes are removed before the search for open ones, so that a box opened but
// never filled does not block completion.
common::Result<CompletedPrintJob> complete_print_job(const SharedDatabase& db,
                                                     std::int64_t job_id) {
    if (auto s = check_job_id(job_id); !s) return std::unexpected(s.error());
    auto tx =
        detail::WriteTransaction::begin(db, "failed to begin print-job completion transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();

    auto job = detail::query_row(conn, "SELECT nomenclature_id FROM print_jobs WHERE job_id = ?1",
                                 {job_id});
    if (!job) {
        return std::unexpected(
            sql_context_error("read print-job product before completion", job.error()));
    }
    if (!*job) return common::fail(not_found(job_id));
    auto product = detail::int_of((**job)[0]);
    if (!product) {
        return std::unexpected(
            sql_context_error("read print-job product before completion", product.error()));
    }

    // Empty means the same as in close_pallet: no packs, or only deleted ones. The join limits
    // this to boxes on an open pallet.
    auto empty_boxes = detail::query_rows(
        conn,
        "SELECT b.id FROM boxes b JOIN pallet p ON p.id = b.pallete_id WHERE b.status = 'Open' "
        "AND b.nomenclature_id = ?1 AND p.status = 'Open' AND NOT EXISTS ( SELECT 1 FROM pack pk "
        "WHERE pk.box_id = b.id AND pk.status != 'Deleted' ) ORDER BY b.id",
        {*product},
        {"prepare empty open product boxes", "query empty open product boxes",
         "read empty open product boxes"});
    if (!empty_boxes) return std::unexpected(empty_boxes.error());
    // The ids were gathered beforehand, so deleting does not disturb the query. The deletions use
    // the transaction's connection and take effect only with its commit.
    for (const detail::Row& row : *empty_boxes) {
        auto box_id = detail::int_of(row[0]);
        if (!box_id) {
            return std::unexpected(
                sql_context_error("read empty open product boxes", box_id.error()));
        }
        if (auto deleted = delete_box_rows(conn, *box_id); !deleted) {
            return std::unexpected(deleted.error());
        }
    }

    // This search does not look at packs or pallets: an open box on a closed pallet was not
    // removed above and blocks completion, even when empty.
    auto open_box = detail::query_row(
        conn,
        "SELECT number FROM boxes WHERE status = 'Open' AND nomenclature_id = ?1 ORDER BY id DESC "
        "LIMIT 1",
        {*product});
    if (!open_box) {
        return std::unexpected(sql_context_error(
            "read open product box before print-job completion", open_box.error()));
    }
    if (*open_box) {
        auto number = detail::text_of((**open_box)[0]);
        if (!number) {
            return std::unexpected(sql_context_error(
                "read open product box before print-job completion", number.error()));
        }
        // Operator message in Russian: close the open box before completing the job. The box
        // number follows unless it is blank. Returning here skips the commit, so the box deletions
        // above are not committed either.
        std::string text = "перед завершением задания закройте открытый короб";
        std::string_view trimmed = detail::trim(*number);
        if (!trimmed.empty()) text.append(" ").append(trimmed);
        return common::fail(std::move(text));
    }

    // Sets the status whatever has been printed so far; printed_qty is left as it is.
    auto completed = detail::execute(
        conn,
        "UPDATE print_jobs SET status = 'completed', completed_at = CURRENT_TIMESTAMP WHERE "
        "job_id = ?1",
        {job_id});
    if (!completed)
        return std::unexpected(sql_context_error("complete print job", completed.error()));
    if (auto s = tx->commit("failed to commit print-job completion"); !s) {
        return std::unexpected(s.error());
    }
    // A failed deletion would have returned earlier, so the number of boxes found is the number
    // removed.
    return CompletedPrintJob{static_cast<std::int64_t>(empty_boxes->size())};
}

// The number of deleted rows is not checked, so an id without a job also succeeds, whereas
// progress and completion answer "not found".
common::Status delete_print_job(const SharedDatabase& db, std::int64_t job_id) {
    if (auto s = check_job_id(job_id); !s) return std::unexpected(s.error());
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto deleted =
        detail::execute(lock->connection(), "DELETE FROM print_jobs WHERE job_id = ?1", {job_id});
    if (!deleted) return std::unexpected(sql_context_error("delete print job", deleted.error()));
    return common::ok();
}

}  // namespace operational
