/*
 * Keeps a list of spooler cancels in the database, each addressed by its rowid once stored. A
 * cancel is added or refreshed by scheduler and job id, read back with its row, and then either
 * noted as tried again, dropped, or pruned by age. The public functions take the store's lock
 * themselves or through the one they call, while the shared select works on a connection whose
 * lock its caller already holds.
 */
#include "core/printer/durable/spooler_cancels.h"

namespace printer::durable {

// An ordinary rowid table: the primary key keeps one entry per scheduler and job id, while the
// rowid is the handle that noting and dropping use.
const std::string_view kSpoolerCancelsTableSql = R"sql(
CREATE TABLE IF NOT EXISTS spooler_cancels (
    server TEXT NOT NULL,
    queue TEXT NOT NULL,
    job_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    PRIMARY KEY (server, job_id)
);
)sql";

namespace {

// read_kept takes the columns by position, so a change of their order here must be made there as
// well.
constexpr std::string_view kSelectKept =
    "SELECT rowid, server, queue, job_id, title, created_at_ms FROM spooler_cancels ";

// A row as the select above reads it.
KeptSpoolerCancel read_kept(sql::Statement& stmt) {
    KeptSpoolerCancel kept;
    kept.row = stmt.column_int64(0);
    // Only a stored integer is a job id: text that merely starts with digits names no job.
    const bool numeric = stmt.column_type(3) == sql::ColumnType::Integer;
    // A stored text such as "12abc" gives job id 0 here, while stored_id below still shows
    // "12abc".
    kept.cancel = {stmt.column_text(1), stmt.column_text(2), numeric ? stmt.column_int64(3) : 0,
                   stmt.column_text(4)};
    // Read after the type was asked for: SQLite may convert a value to give its text, and the
    // column's type is undefined from then on.
    kept.stored_id = stmt.column_text(3);
    kept.kept_at_ms = stmt.column_int64(5);
    return kept;
}

// The condition is pasted into the SQL as it stands, so it must be fixed text, with its values
// passed in args. The rowid makes the order definite when two cancels share a time.
common::Result<std::vector<KeptSpoolerCancel>> select_kept(sql::Connection& db,
                                                           std::string_view where,
                                                           std::vector<sql::Value> args) {
    auto stmt = db.prepare(std::string(kSelectKept) + std::string(where) +
                           " ORDER BY created_at_ms, rowid");
    if (!stmt) return common::fail("read spooler cancels", stmt.error());
    if (auto s = stmt->bind_all(args); !s) return common::fail("read spooler cancels", s.error());
    std::vector<KeptSpoolerCancel> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return common::fail("read spooler cancels", row.error());
        if (!*row) break;
        out.push_back(read_kept(*stmt));
    }
    return out;
}

}  // namespace

// Keeping a cancel again renews only its queue and title; the row, first time, attempts and last
// error stay. One kept at 1000 and again at 5000 still counts as kept at 1000, so repeats do not
// put off its pruning.
common::Status keep_spooler_cancel(DurableStore& store, const SpoolerCancel& cancel) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "INSERT INTO spooler_cancels (server, queue, job_id, title, created_at_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (server, job_id) DO UPDATE SET "
        "queue = excluded.queue, title = excluded.title");
    if (!stmt) return common::fail("keep spooler cancel", stmt.error());
    if (auto s =
            stmt->execute({cancel.server, cancel.queue, cancel.job_id, cancel.title, now_ms()});
        !s)
        return common::fail("keep spooler cancel", s.error());
    return {};
}

common::Result<std::vector<KeptSpoolerCancel>> kept_spooler_cancels(DurableStore& store) {
    auto locked = store.lock();
    return select_kept(locked.connection, "", {});
}

// Takes no lock of its own, since kept_spooler_cancels does, and strips the row details from its
// result.
common::Result<std::vector<SpoolerCancel>> spooler_cancels(DurableStore& store) {
    auto kept = kept_spooler_cancels(store);
    if (!kept) return std::unexpected(kept.error());
    std::vector<SpoolerCancel> out;
    for (auto& k : *kept) out.push_back(std::move(k.cancel));
    return out;
}

// A row that is gone by now matches nothing, and the call still succeeds. The reason is cut to
// kMaxStoredErrorChars, and the previous one is overwritten.
common::Status note_spooler_cancel_attempt(DurableStore& store, std::int64_t row,
                                           std::string_view error) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "UPDATE spooler_cancels SET attempts = attempts + 1, last_error = ?2 WHERE rowid = ?1");
    if (!stmt) return common::fail("note spooler cancel", stmt.error());
    if (auto s = stmt->execute({row, std::string(error.substr(0, kMaxStoredErrorChars))}); !s)
        return common::fail("note spooler cancel", s.error());
    return {};
}

// Succeeds as well when the row no longer exists, so a second drop does no harm.
common::Status drop_spooler_cancel(DurableStore& store, std::int64_t row) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare("DELETE FROM spooler_cancels WHERE rowid = ?1");
    if (!stmt) return common::fail("drop spooler cancel", stmt.error());
    if (auto s = stmt->execute({row}); !s) return common::fail("drop spooler cancel", s.error());
    return {};
}

// The select and the delete use the same condition under one lock, so no other user of this store
// can slip a cancel in between and have it deleted unreported. The bound itself is excluded: with
// 1000, a cancel kept at 999 goes and one kept at 1000 stays.
common::Result<std::vector<KeptSpoolerCancel>> prune_spooler_cancels(DurableStore& store,
                                                                     std::int64_t kept_before_ms) {
    auto locked = store.lock();
    auto old = select_kept(locked.connection, "WHERE created_at_ms < ?1", {kept_before_ms});
    if (!old) return std::unexpected(old.error());
    if (old->empty()) return old;
    auto stmt = locked.connection.prepare("DELETE FROM spooler_cancels WHERE created_at_ms < ?1");
    if (!stmt) return common::fail("prune spooler cancels", stmt.error());
    if (auto s = stmt->execute({kept_before_ms}); !s)
        return common::fail("prune spooler cancels", s.error());
    return old;
}

}  // namespace printer::durable
