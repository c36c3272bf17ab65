/*
 * Cross-checks an apply plan against a rollback record, from cheap to costly: plain fields first,
 * then resolved paths, then the database copy, then the saved program files. The first failure
 * returns at once, so later steps may lean on earlier ones. The file loop, for one, builds its
 * paths on a transaction folder already shown to lie under the data root.
 */
#include "native/native_update/rollback.h"

#include "core/update/text.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/snapshot_check.h"

#include <set>

namespace native_update {
common::Status validate_rollback(const ApplyPlan& plan, const Rollback& record) {
    if (plan.schema != 1 || record.schema != 1) return common::fail("unsupported rollback schema");
    if (auto name = single_file_name(plan.launch_executable); !name) {
        return std::unexpected(name.error());
    }
    // Lengths 16 and 128 pass, 15 and 129 do not; confirm_update_health holds the token to the
    // same range.
    if (plan.health_token.size() < 16 || plan.health_token.size() > 128) {
        return common::fail("invalid rollback health token");
    }
    auto data_root = canonical_path(plan.data_root, "canonicalize rollback data root");
    if (!data_root) return std::unexpected(data_root.error());
    auto transaction = canonical_path(plan.transaction_root, "canonicalize rollback transaction");
    if (!transaction) return std::unexpected(transaction.error());
    auto saved = canonical_path(record.transaction_root, "canonicalize saved rollback transaction");
    if (!saved) return std::unexpected(saved.error());
    auto data_backup = canonical_path(plan.data_backup, "canonicalize rollback data backup");
    if (!data_backup) return std::unexpected(data_backup.error());
    auto install = canonical_path(plan.install_root, "canonicalize rollback install root");
    if (!install) return std::unexpected(install.error());

    std::error_code ec;
    // Compares resolved paths, since two spellings of one folder would differ as text. With data
    // root /d and transaction /d/updates/transactions/t1, the data backup must be exactly
    // /d/updates/transactions/t1/data-backup. A record without entries is refused here too.
    bool bounded = *transaction == *saved &&
                   path_is_within(*transaction, *data_root / "updates" / "transactions") &&
                   *data_backup == *transaction / "data-backup" &&
                   stdfs::is_directory(*install, ec) && !record.entries.empty();
    if (!bounded) return common::fail("rollback transaction boundaries are invalid");

    if (auto db = check_database_snapshot(plan.data_backup); !db) return db;

    const stdfs::path binaries = *transaction / "binary-backup";
    // Keyed by path components, so two texts that split into the same components count as one
    // file.
    std::set<std::vector<PathComponent>> seen;
    for (const auto& entry : record.entries) {
        if (auto valid = validate_rollback_path(entry.relative_path); !valid) return valid;
        if (!seen.insert(split_path(entry.relative_path)).second) {
            return common::fail("rollback contains duplicate file entries");
        }
        // A file that was absent before the update has no saved copy to look for, yet its path has
        // passed the checks above.
        if (!entry.existed) continue;
        stdfs::path copy = join_relative(binaries, entry.relative_path);
        if (!stdfs::is_regular_file(copy, ec)) {
            return common::fail("rollback binary backup is incomplete: " + entry.relative_path);
        }
        if (entry.sha256.empty()) continue;
        auto digest = sha256_file(copy);
        if (!digest) return std::unexpected(digest.error());
        if (!update::equal_ignoring_ascii_case(*digest, entry.sha256)) {
            return common::fail("rollback binary checksum mismatch: " + entry.relative_path);
        }
    }
    return common::ok();
}

}  // namespace native_update
