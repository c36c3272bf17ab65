#pragma once
// Backups of the data directory, made before the station installs a new version of itself.
//
// Layout under the data directory: "backups/<id>/" holds copies of the data files that
// existed (kBackupFiles, then the folder "outbox") and "backup-meta.json". A backup is built
// in the staging folder "backups/.<id>.tmp" and renamed to "backups/<id>" only when
// complete, so a listed backup is always whole. After each new backup the three newest
// (by createdAt) stay. Folders the listing does not accept (staging leftovers, damaged
// metadata) are never removed.
//
// The database is copied with SQLite's online backup API, not byte by byte: the copy is one
// consistent snapshot that includes what is still in the write-ahead log, taken while the
// station keeps recording packs. Every other file is copied and flushed to disk before the
// next one.
//
// No lock: each call runs on the thread of the command that calls it.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "platform/fs/fs.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

inline constexpr std::array<std::string_view, 9> kBackupFiles = {
    "client_data.db",      "identity.json",     "report_state.json",
    "printer-config.json", "scale-config.json", "numbering-config.json",
    "sequence-store.json", "demo.flag",         "identity_pre_demo.json"};
inline constexpr std::string_view kBackupFolder = "outbox";
inline constexpr std::string_view kBackupMetaFile = "backup-meta.json";
inline constexpr std::size_t kBackupsKept = 3;

// "backup-meta.json": keys in this order; all five required when read, others ignored.
struct BackupMetadata {
    std::string id;
    std::string version;
    std::string createdAt;
    std::vector<std::string> files;
    std::vector<std::string> directories;
};

struct BackupInfo {
    std::string id;
    std::string version;
    std::string createdAt;
    std::string path;  // the backup folder as display text
    std::uint64_t sizeBytes = 0;
    friend bool operator==(const BackupInfo&, const BackupInfo&) = default;
};

json::OrderedJson to_json(const BackupMetadata& meta);

// "v" + the version's ASCII letters, digits, ".", "-", "_" (at most 48 of them) + "_" + the
// time in nanoseconds since 1970.
std::string backup_identifier(std::string_view version, std::chrono::system_clock::time_point t);

// 1..160 bytes of ASCII letters, digits, ".", "-", "_", one plain path component; else
// "invalid backup id".
common::Status validate_backup_id(std::string_view id);
common::Result<std::filesystem::path> backup_dir_for_id(const std::filesystem::path& data_dir,
                                                        std::string_view id);

// Errors: "failed to read <path>: ...", "failed to parse <path>: ...".
common::Result<BackupMetadata> read_backup_metadata(const std::filesystem::path& path);
common::Status write_backup_metadata(const std::filesystem::path& target,
                                     const BackupMetadata& meta);

// Pretty JSON (two-space indentation) written atomically. Errors: "failed to serialize
// <target>: ...", "failed to create <parent>: ...", the atomic write's texts.
common::Status publish_json(const std::filesystem::path& target, const json::OrderedJson& value);

// A failed platform::fs::copy_file_durable in this module's words: "failed to create
// <parent>: ...", "failed to open <source>: ...", "failed to create <destination>: ...",
// "failed to copy <source>: ...", "failed to flush <destination>: ...".
common::Error copy_failure(const platform::fs::CopyError& error,
                           const std::filesystem::path& source,
                           const std::filesystem::path& destination);

// A consistent copy of an SQLite database, write-ahead log included, while other connections
// write it. Errors: "failed to copy <source>: ...".
common::Status copy_database(const std::filesystem::path& source,
                             const std::filesystem::path& destination);

using FileCopy = std::function<common::Status(const std::filesystem::path& source,
                                              const std::filesystem::path& destination)>;

// Walks the source folder: sub-folders recursively, each file through `copy_file` under the
// same name, links skipped; nothing in the destination is deleted. Errors: "failed to create
// <destination>: ...", "failed to read <source>: ...", "failed to read directory entry: ...",
// the copy's own texts.
common::Status copy_tree(const std::filesystem::path& source,
                         const std::filesystem::path& destination, const FileCopy& copy_file);

// copy_tree with platform::fs::copy_file_durable. Errors: "failed to create <destination>: ...",
// "failed to read <source>: ...", "failed to read directory entry: ...", the copy's texts.
common::Status copy_directory(const std::filesystem::path& source,
                              const std::filesystem::path& destination);

// Sum of the file sizes below the folder (links skipped), saturating.
common::Result<std::uint64_t> directory_size(const std::filesystem::path& folder);

// The accepted backups, newest createdAt first (byte comparison, stable). No "backups"
// folder: empty. Errors: "failed to read backup directory: ...", a size failure.
common::Result<std::vector<BackupInfo>> list_backups(const std::filesystem::path& data_dir);

// Removes every accepted backup after the three newest: "failed to remove old backup
// <folder>: ...".
common::Status prune_backups(const std::filesystem::path& data_dir);

// Makes a backup of the data directory for program `version` and prunes. Errors: "failed to
// create data directory: ...", "failed to create backup directory: ...", "failed to format
// backup timestamp: ...", "failed to clear backup staging directory: ...", "failed to create
// backup staging directory: ...", the copy texts, "failed to publish backup <path>: ...", the
// pruning's texts (the new backup then stays).
// `prune` false leaves every older backup in place: for a caller that may still take this one
// back (an installer that did not start) and prunes once it knows it stays.
common::Result<BackupInfo> create_backup(const std::filesystem::path& data_dir,
                                         std::string_view version, bool prune = true);

}  // namespace transfer
