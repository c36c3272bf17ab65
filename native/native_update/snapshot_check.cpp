/*
 * Has SQLite check a scratch copy of the backup's database, so whatever SQLite writes on opening
 * lands in the copy. check_database_snapshot owns the scratch folder from creation to removal;
 * run_quick_check owns the SQLite handles and gives them up before it returns, ahead of that
 * removal. A failed copy or check is reported in preference to a failed clean-up.
 */
#include "native/native_update/snapshot_check.h"
#include "core/common/uuid.h"

#include "core/update/text.h"
#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"

#include <sqlite3.h>

#include <array>
#include <memory>
#include <string_view>

namespace native_update {
namespace {

// The main database must stay first: index 0 serves both the presence test and the open. The
// copies keep these names because SQLite finds the log and shared-memory files by the database
// name plus suffix.
constexpr std::array<std::string_view, 3> kDatabaseFiles = {"client_data.db", "client_data.db-wal",
                                                            "client_data.db-shm"};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

common::Status run_quick_check(const std::filesystem::path& database) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database that
    // would pass the check.
    int rc = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Taken over before rc is tested, because a failed open usually still yields a handle that
    // must be closed and that holds the error text. A null handle leaves only sqlite3_errstr.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (rc != SQLITE_OK) {
        std::string text = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return common::fail("open database recovery snapshot", text);
    }
    sqlite3_stmt* raw_stmt = nullptr;
    rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &raw_stmt, nullptr);
    // Declared after db and so destroyed first: the statement is finalized before its connection
    // closes.
    std::unique_ptr<sqlite3_stmt, StmtCloser> stmt(raw_stmt);
    if (rc != SQLITE_OK) {
        return common::fail("check database recovery snapshot", sqlite3_errmsg(db.get()));
    }
    rc = sqlite3_step(stmt.get());
    // A healthy database answers with one text row. No row at all, or a value of another type, is
    // a failure for which SQLite has no error text, hence the wording of our own.
    if (rc != SQLITE_ROW || sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT) {
        std::string text = rc == SQLITE_ROW || rc == SQLITE_DONE ? "check gave no text answer"
                                                                 : sqlite3_errmsg(db.get());
        return common::fail("check database recovery snapshot", text);
    }
    std::string answer(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
    if (!update::equal_ignoring_ascii_case(answer, "ok")) {
        return common::fail("database recovery snapshot failed integrity check", answer);
    }
    return common::ok();
}

}  // namespace

common::Status check_database_snapshot(const std::filesystem::path& backup) {
    namespace stdfs = std::filesystem;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the copy step.
    if (!stdfs::exists(stdfs::symlink_status(backup / kDatabaseFiles[0], ec))) {
        return common::ok();
    }
    if (!backup.has_parent_path()) return common::fail("database backup has no parent");
    auto id = common::new_uuid_v4();
    if (!id) return common::fail("create database validation directory", id.error());
    stdfs::path scratch = backup.parent_path() / ("database-validation-" + *id);
    stdfs::create_directories(scratch, ec);
    if (ec) return common::fail("create database validation directory", ec.message());

    common::Status result = common::ok();
    for (std::string_view name : kDatabaseFiles) {
        // The log and shared-memory files are optional; a cleanly closed database normally has
        // neither.
        if (!stdfs::exists(stdfs::symlink_status(backup / name, ec))) continue;
        if (auto copied = platform::fs::copy_file_durable(backup / name, scratch / name); !copied) {
            result = common::fail(copied.error().text);
            // Leaves the loop instead of returning, so the partly filled scratch folder is still
            // removed below.
            break;
        }
    }
    if (result) result = run_quick_check(scratch / kDatabaseFiles[0]);
    stdfs::remove_all(scratch, ec);
    if (ec && result) return common::fail("remove database validation directory", ec.message());
    return result;
}

}  // namespace native_update
