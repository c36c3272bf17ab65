#pragma once
// Print tasks (rows of print_jobs) tell the station to print a quantity of a product; the data
// exchange stores them, the operator works them off. A task is addressed by its job_id (the
// server's task number), never by the row id. Statuses: "pending", "in_progress",
// "completed".
//
// Each operation holds the shared connection's mutex for its whole run. Progress reads the
// task and writes it in one "BEGIN IMMEDIATE" transaction, and completion runs in another, so
// neither works from a state another connection changed in between.
//
// Tables: print_jobs; completion also boxes, pallet and pack (empty open boxes of the task's
// product are deleted on the way).

#include "core/common/result.h"
#include "core/operational/database.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace operational {

// All tasks as whole rows. A filter (trimmed, first 32 characters) lists that status, newest
// first; without one: other statuses, then in progress, pending, completed, each newest first.
common::Result<std::vector<TableRow>> list_print_jobs(
    const SharedDatabase& db, const std::optional<std::string>& status_filter);

struct PrintJobProgress {
    std::string status;  // "completed" when the quantity is reached, else "in_progress"
    double printed_qty = 0;
    double quantity = 0;
};

// Stores the printed quantity. Errors: "jobId must be a
// positive integer", "printedQty must be a finite non-negative number", "Print job #<id> not
// found", "find print job: ..", "update print job progress: ..".
common::Result<PrintJobProgress> update_print_job_progress(const SharedDatabase& db,
                                                           std::int64_t job_id, double printed_qty);

struct CompletedPrintJob {
    std::int64_t discarded_empty_boxes = 0;
};

// Completes a task. Empty open boxes of the task's
// product on open pallets are deleted; any other open box of the product refuses the
// completion (the operator closes it first). All or nothing.
common::Result<CompletedPrintJob> complete_print_job(const SharedDatabase& db, std::int64_t job_id);

// Succeeds also when no task has that id. Error: "delete print job: ..".
common::Status delete_print_job(const SharedDatabase& db, std::int64_t job_id);

}  // namespace operational
