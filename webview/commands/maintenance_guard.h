#pragma once
// Station-data maintenance that must be all or nothing: the database reset and what follows it
// (removing the local data files, loading the demonstration data, returning from it) run as
// separate steps over separate connections, so a failure part-way would leave an emptied
// station. The reset copies what it empties into ".maintenance-snapshot.db" beside the
// database (the path handed to the change); the local data files and the printer settings are
// read before the change. When the change fails, all of them are put back, keeping what the
// station's other writers committed meanwhile, and the failure is answered as it was.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"
#include "core/persisted/state.h"

#include <filesystem>
#include <functional>

namespace commands {

common::Result<json::Json> all_or_nothing(
    const operational::SharedDatabase& db, const persisted::PersistedState& state,
    const std::function<common::Result<json::Json>(const std::filesystem::path& snapshot)>& change);

}  // namespace commands
