#pragma once
// The running totals (the operational_totals view): each table's last id less the ids that count
// for no row. Triggers count every deletion and change of status; rows written another way (a
// reset, a copy put back, rows written by hand) are counted again here.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <cstdint>

namespace operational {

// A count over every pack: for those rare writes, never for a record.
// Errors: "count the totals again: <SQLite's text>". Runs in the caller's transaction, if any.
common::Status recount_totals(sqlite::Connection& conn);

// The pack ids a raised sequence jumped over count for no pack. Runs in the caller's transaction.
// Errors: "count the skipped pack ids: <SQLite's text>".
common::Status count_skipped_pack_ids(sqlite::Connection& conn, std::int64_t skipped);

}  // namespace operational
