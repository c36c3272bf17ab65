#pragma once
// Restoring a backup, in two steps. While the station runs, request_rollback only records
// the request in "pending-rollback.json" ({"backupId", "requestedAt"}, two-space
// indentation; a new request replaces the old one). At the next start the program's set-up
// calls apply_pending_rollback right after resolving the data directory and before it opens
// the database or reads any settings file, so no restored file is in use while it is
// replaced. The marker is deleted only after the last file is in place: a restore that fails
// half-way is tried again at every start.
//
// Before the database file is replaced, a "client_data.db-wal" or "-shm" left by the old
// database is removed: SQLite would otherwise replay the old log into the restored file.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace transfer {

inline constexpr std::string_view kPendingRollbackFile = "pending-rollback.json";

struct PendingRollback {
    std::string backupId;
    std::string requestedAt;
};

// Leaves the marker that makes the next start restore the backup. Errors: "invalid backup id",
// "Backup not found: <id>", the publication's texts (an earlier marker then stays).
common::Status request_rollback(const std::filesystem::path& data_dir, std::string_view backup_id);

// None when no request is pending; the restored backup's id after a restore. Errors:
// "failed to read <path>: ...", "failed to parse <path>: ...", "invalid backup id",
// "backup metadata identity mismatch", "backup contains unsupported path: <name>", the
// restore texts, "failed to clear pending rollback marker: ...".
common::Result<std::optional<std::string>> apply_pending_rollback(
    const std::filesystem::path& data_dir);

// Copies the backup file beside the destination, flushed, and renames it over the
// destination. Errors: the copy's texts, "failed to publish restored file <dest>: ...".
common::Status restore_file(const std::filesystem::path& source,
                            const std::filesystem::path& destination);

// Restores every file below the folder (links skipped); files the backup lacks stay.
common::Status restore_directory(const std::filesystem::path& source,
                                 const std::filesystem::path& destination);

}  // namespace transfer
