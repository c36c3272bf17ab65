#pragma once
// Empties every table of the operational database (the database reset, leaving the demo,
// seeding the demo). Runs in one "BEGIN IMMEDIATE" transaction under the shared connection's
// mutex, with foreign keys off for its run; the totals triggers bring operational_totals down
// to zero row by row, and emptying sqlite_sequence numbers new rows from 1 again. Settings
// files are not touched.
//
// A reset that fails part-way is rolled back and foreign keys are switched on again: the
// shared connection is never left inside a transaction or without its foreign keys.
//
// The durable print queue (printer_delivery_jobs) lives in the same file but is worked by the
// printer workers through their own connection. Its rows may only go while no worker is
// delivering one of them, so the caller hands in the queue's owner's way of stopping that
// delivery (stopping the printer workers); it runs before anything is deleted, and its error
// ends the reset with nothing changed. Without it, the queue's rows are left in place.

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <functional>

namespace operational {

// Stops every printer worker from delivering queued jobs; after it returns ok the queue's rows
// may be deleted.
using StopPrintDelivery = std::function<common::Status()>;

// Error: "failed to reset operational database: ..".
common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery = {});

}  // namespace operational
