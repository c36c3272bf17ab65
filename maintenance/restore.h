#pragma once
// Putting the station back as it was: program files from the saved copies of a rollback
// record, data files from a data copy, and the removal of the restore point
// "updates/last-transaction.json" once the update it describes is no longer installed.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <filesystem>

namespace maintenance {

namespace stdfs = std::filesystem;

stdfs::path restore_point_path(const stdfs::path& data_root);

// Walks the entries from last to first: saved copies are checked against their digest and
// published back; files the update added are deleted. Errors: "rollback binary checksum
// mismatch: <path>", the digest's, the publish's or the system's text.
common::Status restore_binaries(const stdfs::path& install_root,
                                const native_update::Rollback& record);

// Errors: "rollback data backup is missing", the database check's text, the publish's or the
// system's text. Data files absent from the copy are deleted from the data folder.
common::Status restore_data_backup(const stdfs::path& backup, const stdfs::path& data_root);

// A missing restore point is no error; "clear automatic rollback marker: <cause>".
common::Status clear_restore_point(const stdfs::path& data_root);

}  // namespace maintenance
