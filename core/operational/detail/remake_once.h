#pragma once
// A table an earlier version made, made again in this version's form once, on open. Whether the
// file holds the earlier form is asked first without a lock, so an open that finds nothing to do
// takes none, and again under the write lock: another connection may have made it meanwhile.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <functional>
#include <string_view>

namespace operational::detail {

using EarlierForm = std::function<common::Result<bool>(sqlite::Connection&)>;

// Runs `remake` in one "BEGIN IMMEDIATE" transaction where `earlier` finds the earlier form.
// Errors: "<context>: <SQLite's text>"; nothing is changed then.
common::Status remake_once(sqlite::Connection& conn, std::string_view context,
                           const EarlierForm& earlier, std::string_view remake);

}  // namespace operational::detail
