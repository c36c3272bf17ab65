/*
 * Moves files between the install and data folders and their saved copies. save_current_file makes
 * a copy and its entry, and restore_binaries consumes such entries; both place a copy at the same
 * relative path as in the install root. The restores stop at the first error with earlier files
 * already changed, so a caller that must be able to go back needs a second copy.
 */
#include "maintenance/restore.h"

#include "core/update/text.h"
#include "native/native_update/data_backup.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/snapshot_check.h"
#include "platform/fs/fs.h"

namespace maintenance {
namespace {

// symlink_status does not follow links, so a link counts as no regular file, whatever it points
// to. A missing path gives false too.
bool is_existing_file(const stdfs::path& path) {
    std::error_code ec;
    return stdfs::is_regular_file(stdfs::symlink_status(path, ec));
}

common::Status remove_file(const stdfs::path& path) {
    std::error_code ec;
    // A false return without an error code means the file was already absent, which is the wanted
    // end state.
    if (!stdfs::remove(path, ec) && ec) return common::fail(ec.message());
    return common::ok();
}

}  // namespace

stdfs::path restore_point_path(const stdfs::path& data_root) {
    return data_root / "updates" / "last-transaction.json";
}

common::Result<native_update::RollbackEntry> save_current_file(const stdfs::path& install_root,
                                                               const std::string& relative_path,
                                                               const stdfs::path& saved) {
    native_update::RollbackEntry entry{relative_path, false, ""};
    stdfs::path current = native_update::join_relative(install_root, relative_path);
    std::error_code ec;
    // Without a current file the entry keeps existed=false and an empty digest, which later tells
    // restore_binaries to delete what the update put there.
    if (!stdfs::is_regular_file(current, ec)) return entry;
    stdfs::path copy = native_update::join_relative(saved, relative_path);
    if (auto copied = platform::fs::copy_file_durable(current, copy); !copied) {
        return common::fail(copied.error().text);
    }
    // The digest is taken from the copy, not the source, since the copy is what restore_binaries
    // reads and compares later.
    auto digest = native_update::sha256_file(copy);
    if (!digest) return std::unexpected(digest.error());
    entry.existed = true;
    entry.sha256 = *digest;
    return entry;
}

common::Status restore_binaries(const stdfs::path& install_root,
                                const native_update::Rollback& record) {
    const stdfs::path saved = record.transaction_root / "binary-backup";
    for (auto it = record.entries.rbegin(); it != record.entries.rend(); ++it) {
        stdfs::path target = native_update::join_relative(install_root, it->relative_path);
        // The file did not exist when the record was made, so going back means removing it. There
        // is no copy to look for.
        if (!it->existed) {
            if (is_existing_file(target)) {
                if (auto removed = remove_file(target); !removed) return removed;
            }
            continue;
        }
        stdfs::path copy = native_update::join_relative(saved, it->relative_path);
        // An entry without a digest is published unchecked. Otherwise the check comes directly
        // before its own publish: with entries A, B, C and a bad copy of B, C is already back, and
        // B and A stay untouched.
        if (!it->sha256.empty()) {
            auto digest = native_update::sha256_file(copy);
            if (!digest) return std::unexpected(digest.error());
            // Hex digests may differ in letter case: "AB12" and "ab12" are equal here.
            if (!update::equal_ignoring_ascii_case(*digest, it->sha256)) {
                return common::fail("rollback binary checksum mismatch: " + it->relative_path);
            }
        }
        if (auto published = native_update::atomic_publish(copy, target); !published) {
            return published;
        }
    }
    return common::ok();
}

common::Status restore_data_backup(const stdfs::path& backup, const stdfs::path& data_root) {
    std::error_code ec;
    // The folder and its database are checked before the first data file is replaced, so a missing
    // or rejected copy leaves the current data alone.
    if (!stdfs::is_directory(backup, ec)) return common::fail("rollback data backup is missing");
    if (auto db = native_update::check_database_snapshot(backup); !db) return db;
    for (std::string_view name : native_update::kDataFiles) {
        stdfs::path source = backup / name;
        stdfs::path target = data_root / name;
        if (is_existing_file(source)) {
            if (auto published = native_update::atomic_publish(source, target); !published) {
                return published;
            }
        } else if (is_existing_file(target)) {
            // A write-ahead log the copy did not have must not be replayed over restored data.
            if (auto removed = remove_file(target); !removed) return removed;
        }
    }
    return native_update::mirror_dir(backup / native_update::kOutboxFolder,
                                     data_root / native_update::kOutboxFolder);
}

common::Status clear_restore_point(const stdfs::path& data_root) {
    stdfs::path point = restore_point_path(data_root);
    // Only a regular file is removed; a link or folder at this path is left alone.
    if (!is_existing_file(point)) return common::ok();
    if (auto removed = remove_file(point); !removed) {
        return common::fail("clear automatic rollback marker", removed.error());
    }
    return common::ok();
}

}  // namespace maintenance
