#include "core/printer/durable/spooler_cancels.h"

namespace printer::durable {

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

common::Result<std::vector<SpoolerCancel>> spooler_cancels(DurableStore& store) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "SELECT server, queue, job_id, title FROM spooler_cancels ORDER BY created_at_ms, rowid");
    if (!stmt) return common::fail("read spooler cancels", stmt.error());
    std::vector<SpoolerCancel> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return common::fail("read spooler cancels", row.error());
        if (!*row) break;
        out.push_back({stmt->column_text(0), stmt->column_text(1), stmt->column_int64(2),
                       stmt->column_text(3)});
    }
    return out;
}

common::Status note_spooler_cancel_attempt(DurableStore& store, const SpoolerCancel& cancel,
                                           std::string_view error) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "UPDATE spooler_cancels SET attempts = attempts + 1, last_error = ?3 "
        "WHERE server = ?1 AND job_id = ?2");
    if (!stmt) return common::fail("note spooler cancel", stmt.error());
    if (auto s = stmt->execute(
            {cancel.server, cancel.job_id, std::string(error.substr(0, kMaxStoredErrorChars))});
        !s)
        return common::fail("note spooler cancel", s.error());
    return {};
}

common::Status drop_spooler_cancel(DurableStore& store, const SpoolerCancel& cancel) {
    auto locked = store.lock();
    auto stmt =
        locked.connection.prepare("DELETE FROM spooler_cancels WHERE server = ?1 AND job_id = ?2");
    if (!stmt) return common::fail("drop spooler cancel", stmt.error());
    if (auto s = stmt->execute({cancel.server, cancel.job_id}); !s)
        return common::fail("drop spooler cancel", s.error());
    return {};
}

}  // namespace printer::durable
