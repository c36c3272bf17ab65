#pragma once
// The totals of an earlier version: a table of its own (operational_totals), which every record
// wrote. Its counts are carried over, once, on open, into the ids that count for no row; the
// table and the triggers that wrote it go, and the totals script makes the view of that name.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

namespace operational {

// Errors: "failed to bring the totals up to date: <SQLite's text>".
common::Status migrate_totals(sqlite::Connection& conn);

}  // namespace operational
