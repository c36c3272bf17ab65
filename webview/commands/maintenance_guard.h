#pragma once
// Station-data maintenance that must be all or nothing: the database reset and what follows it
// (removing the local data files, loading the demonstration data, returning from it) run as
// separate steps over separate connections, so a failure part-way would leave an emptied
// station. Before the change the database is copied aside (next to it, as
// ".maintenance-snapshot.db") and the local data files and the printer settings are read;
// when the change fails, all of them are put back and the failure is answered as it was.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"
#include "core/persisted/state.h"

#include <functional>

namespace commands {

common::Result<json::Json> all_or_nothing(
    const operational::SharedDatabase& db, const persisted::PersistedState& state,
    const std::function<common::Result<json::Json>()>& change);

}  // namespace commands
