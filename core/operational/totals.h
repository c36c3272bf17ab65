#pragma once
// The running totals (operational_totals) counted again from the rows themselves. A record
// counts the pack and box it writes, and triggers count every deletion and change of status;
// rows written another way (a reset putting a copy back, rows written by hand) are counted here.
// A count over every pack: for those rare writes, never for a record.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

namespace operational {

// Errors: "count the totals again: <SQLite's text>". Runs in the caller's transaction, if any.
common::Status recount_totals(sqlite::Connection& conn);

}  // namespace operational
