#pragma once
// A whole copy of "client_data.db" taken before a change that must be all or nothing but
// spans more than one transaction or connection (a reset followed by an import through the
// importer's own connection): restoring the copy puts every table back as it was when the
// copy was taken. Both directions use SQLite's online backup under the shared connection's
// mutex, so no operation of this module sees a half-copied database; other connections to
// the file (the durable print store) wait on SQLite's file lock meanwhile.

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <filesystem>

namespace operational {

// Copies the database into `target` (created or replaced). Errors: "failed to snapshot
// operational database: ...".
common::Status snapshot_database(const SharedDatabase& db, const std::filesystem::path& target);

// Copies `snapshot` back over the database. Errors: "failed to restore operational database:
// ...".
common::Status restore_database(const SharedDatabase& db, const std::filesystem::path& snapshot);

}  // namespace operational
