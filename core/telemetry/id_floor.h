#pragma once
// The server knows a pack and an event row by its id (a pack's "unique_id" is the station
// text, "-pack-" and the id), and the report cursor in "report_state.json" says up to which
// ids it has them. Whatever replaces or empties "client_data.db" (the reset, demo mode, a
// rollback to a backup) would let SQLite number new rows from the database's own highest id
// again: ids the server already holds for other packs, or ids at or below the cursor that no
// report would ever pick up. So after such an operation the AUTOINCREMENT sequences of `pack`
// and `print_errors` are raised to at least the cursor: new rows continue above everything
// reported, and each is reported once.
//
// Runs on the caller's thread with a connection of its own, in one "BEGIN IMMEDIATE"
// transaction.

#include "core/common/result.h"
#include "core/operational/sqlite/connection.h"

#include <filesystem>

namespace telemetry {

// Raises the sequences on `conn` to the cursor of "report_state.json" in `data_dir` (the
// zero cursor when there is none). Errors: the cursor reader's texts, "failed to raise id
// sequences: ...".
common::Status keep_ids_above_report_cursor(operational::sqlite::Connection& conn,
                                            const std::filesystem::path& data_dir);

// The same on a connection of its own to the database of `data_dir`; the opener's errors.
common::Status keep_ids_above_report_cursor(const std::filesystem::path& data_dir);

}  // namespace telemetry
