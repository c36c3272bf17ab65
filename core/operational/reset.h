#pragma once
// Empties every table of the operational database (the database reset, leaving the demo,
// seeding the demo) but for the two counters the triggers keep (operational_totals,
// catalogue_changes). Runs in one "BEGIN IMMEDIATE" transaction under the shared connection's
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

#include <filesystem>
#include <functional>

namespace operational {

// Stops every printer worker from delivering queued jobs; after it returns ok the queue's rows
// may be deleted.
using StopPrintDelivery = std::function<common::Status()>;

// Error: "failed to reset operational database: ..".
common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery = {});

// The same, and a copy of every table it empties (sqlite_sequence included) goes into the
// SQLite file `snapshot` (replaced) in the reset's own transaction: no other writer's commit
// can fall between the copy and the deletes. For maintenance that goes on after the reset
// through other connections (an import) and must be undone when it fails.
common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery,
                                      const std::filesystem::path& snapshot);

// Runs inside the reset's transaction, before anything is deleted; its failure ends the reset
// with nothing changed.
using BeforeDeletes = std::function<common::Status()>;

// The same, without a snapshot: `before_deletes` runs while the reset holds the database's
// write lock, so no writer commits between what it reads through a connection of its own
// (copy_operational_data) and the deletes.
common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery,
                                      const BeforeDeletes& before_deletes);

// Writes a copy of every table the reset empties, in a snapshot's form, into the new SQLite
// file `copy` (an existing one is replaced), read from the database file `database` through a
// connection of its own; the copy is complete and on disk when this returns ok, and removed
// when it fails. Errors: "failed to copy operational database: ..".
common::Status copy_operational_data(const std::filesystem::path& database,
                                     const std::filesystem::path& copy);

// How a snapshot goes back.
enum class SnapshotRestore {
    // After a failed maintenance begun by the reset: the print jobs that the ingress listener
    // took, the telemetry events and the durable print queue keep the rows committed since the
    // reset (a row with the key of a snapshot row replaces it: it is the newer one); every
    // other table gets exactly its snapshot rows. A snapshot whose reset never committed
    // (none, or without copies) changes nothing.
    keep_meanwhile,
    // Records kept aside for a while (demo-data mode): every table gets exactly its snapshot
    // rows, whatever was written since. No snapshot, or one without every copy, is an error and
    // changes nothing. The caller stops print delivery first, as for the reset.
    exactly,
};

// Puts back what a reset emptied, from its snapshot; the station's other writers keep working
// meanwhile. Rows go back by the snapshot's columns, so a column added since takes its default.
// One "BEGIN IMMEDIATE" transaction with foreign keys off; the snapshot file is only read.
// Errors: "failed to restore operational database: ..", also "..: no complete copy of the
// records in <path>" when restoring `exactly`.
common::Status restore_reset_snapshot(const SharedDatabase& db,
                                      const std::filesystem::path& snapshot,
                                      SnapshotRestore how = SnapshotRestore::keep_meanwhile);

}  // namespace operational
