#include "core/operational/snapshot.h"

#include "core/operational/sqlite/connection.h"

#include <sqlite3.h>

#include <string>

namespace operational {

namespace {

// Copies the main database of `from` into that of `to` in one pass.
common::Status copy_database(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) return common::fail(sqlite3_errmsg(to));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return common::fail(sqlite3_errstr(rc));
    return common::ok();
}

common::Status transfer(const SharedDatabase& db, const std::filesystem::path& file, bool restore,
                        std::string_view context) {
    auto other = sqlite::Connection::open(file);
    if (!other) return std::unexpected(common::context(context, other.error()));
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite3* shared = lock->connection().handle();
    auto copied =
        restore ? copy_database(other->handle(), shared) : copy_database(shared, other->handle());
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
