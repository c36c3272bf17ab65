#pragma once
// The keys of the record calls answered lately (pack_requests), kept in one b-tree by their key,
// each with its pack and whether its call opened the box; the rest of the answer is read from the
// pack's row and its box. A table an earlier version made kept a second b-tree beside its rows,
// or a copy of its pack's box, box number and barcode; it is made again in this form with every
// key it holds, once, on open.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

namespace operational {

// Errors: "failed to bring the record keys up to date: <SQLite's text>".
common::Status migrate_pack_requests(sqlite::Connection& conn);

}  // namespace operational
