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
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace operational {

// All tasks as JSON rows. A filter (trimmed, first 32 characters) lists that status, newest
// first; without one: other statuses, then in progress, pending, completed, each newest first.
common::Result<json::Json> list_print_jobs(const SharedDatabase& db,
                                           const std::optional<std::string>& status_filter);

// Stores the printed quantity: {"success":true,"status":..,"printed_qty":..,"quantity":..}.
// "completed" when the quantity is reached, else "in_progress". Errors: "jobId must be a
// positive integer", "printedQty must be a finite non-negative number", "Print job #<id> not
// found", "find print job: ..", "update print job progress: ..".
common::Result<json::Json> update_print_job_progress(const SharedDatabase& db, std::int64_t job_id,
                                                     double printed_qty);

// Completes a task: {"success":true,"discardedEmptyBoxes":n}. Empty open boxes of the task's
// product on open pallets are deleted; any other open box of the product refuses the
// completion (the operator closes it first). All or nothing.
common::Result<json::Json> complete_print_job(const SharedDatabase& db, std::int64_t job_id);

// {"success":true}, also when no task has that id. Error: "delete print job: ..".
common::Result<json::Json> delete_print_job(const SharedDatabase& db, std::int64_t job_id);

}  // namespace operational
