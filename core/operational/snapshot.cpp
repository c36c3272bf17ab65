/*
 * Copies the whole operational database out to a file or back from one, with one helper serving
 * both directions.
 */
#include "core/operational/snapshot.h"

#include "core/sqlite/connection.h"

#include <string>

namespace operational {

namespace {

// copy_database takes the source first, so a restore only swaps the two connections. The file is
// opened before locking, so one that cannot be opened fails without holding up other users of the
// connection. The lock lives until the copy ends.
common::Status transfer(const SharedDatabase& db, const std::filesystem::path& file, bool restore,
                        std::string_view context) {
    auto other = sqlite::Connection::open(file);
    if (!other) return std::unexpected(common::context(context, other.error()));
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    const sqlite::Connection& shared = lock->connection();
    auto copied =
        restore ? sqlite::copy_database(*other, shared) : sqlite::copy_database(shared, *other);
    if (!copied) return std::unexpected(common::context(context, copied.error()));
    return common::ok();
}

}  // namespace

common::Status snapshot_database(const SharedDatabase& db, const std::filesystem::path& target) {
    return transfer(db, target, false, "failed to snapshot operational database");
}

common::Status restore_database(const SharedDatabase& db, const std::filesystem::path& snapshot) {
    return transfer(db, snapshot, true, "failed to restore operational database");
}

}  // namespace operational
