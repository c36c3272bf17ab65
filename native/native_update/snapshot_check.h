#pragma once
// Proves that a data backup's copy of the operational database is usable: the backup's
// database files are copied into a throw-away folder "database-validation-<uuid>" beside the
// backup folder, SQLite opens that copy (with its write-ahead log) and runs
// "PRAGMA quick_check(1)", and the folder is removed again. The backup folder itself is never
// opened by SQLite and never changed. A backup without "client_data.db" passes at once.

#include "core/common/result.h"

#include <filesystem>

namespace native_update {

// Errors: "database backup has no parent", "create database validation directory: ",
// the copy's system text, "open database recovery snapshot: ", "check database recovery
// snapshot: ", "database recovery snapshot failed integrity check: <first problem>",
// "remove database validation directory: ".
common::Status check_database_snapshot(const std::filesystem::path& backup);

}  // namespace native_update
