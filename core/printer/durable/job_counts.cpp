/*
 * Creates the table of job counts with the triggers that maintain it, and reads the counts back as
 * a map. The set-up must have succeeded on the store's file before the counts are read, since the
 * read expects the table to be there. From then on the triggers count within the statement that
 * changes a job, so no C++ code here adds or subtracts.
 */
#include "core/printer/durable/job_counts.h"

namespace printer::durable {

namespace {

// Made only together, once; the count of the stored jobs with them.
constexpr std::string_view kJobCountsSql = R"sql(
CREATE TABLE printer_delivery_counts (
    state TEXT PRIMARY KEY NOT NULL,
    jobs INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO printer_delivery_counts (state, jobs)
SELECT state, COUNT(*) FROM printer_delivery_jobs GROUP BY state;
CREATE TRIGGER printer_delivery_counts_insert
AFTER INSERT ON printer_delivery_jobs
BEGIN
    INSERT INTO printer_delivery_counts (state, jobs) VALUES (NEW.state, 1)
    ON CONFLICT (state) DO UPDATE SET jobs = jobs + 1;
END;
CREATE TRIGGER printer_delivery_counts_delete
AFTER DELETE ON printer_delivery_jobs
BEGIN
    UPDATE printer_delivery_counts SET jobs = jobs - 1 WHERE state = OLD.state;
END;
CREATE TRIGGER printer_delivery_counts_state
AFTER UPDATE OF state ON printer_delivery_jobs WHEN OLD.state IS NOT NEW.state
BEGIN
    UPDATE printer_delivery_counts SET jobs = jobs - 1 WHERE state = OLD.state;
    INSERT INTO printer_delivery_counts (state, jobs) VALUES (NEW.state, 1)
    ON CONFLICT (state) DO UPDATE SET jobs = jobs + 1;
END;
)sql";

common::Status failed(const common::Error& cause) {
    return common::fail("count durable print jobs", cause);
}

}  // namespace

common::Status ensure_job_counts(sqlite::Connection& conn) {
    // Immediate: another connection opening the same file at the same time waits here and
    // then finds the table made.
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return failed(tx.error());
    auto found = conn.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'printer_delivery_counts'");
    if (!found) return failed(found.error());
    auto row = found->step();
    if (!row) return failed(row.error());
    const bool made = *row;
    // Ends the read of sqlite_master before the script below changes the schema.
    found->reset();
    // Nothing was written, so leaving without a commit loses nothing.
    if (made) return common::ok();
    // The script counts the stored jobs before it makes the triggers; the write lock taken at the
    // begin keeps other connections from storing a job between the two, which would go uncounted.
    if (auto s = conn.exec(kJobCountsSql); !s) return failed(s.error());
    if (auto s = tx->commit(); !s) return failed(s.error());
    return common::ok();
}

common::Result<std::map<std::string, std::uint64_t>> job_counts(sqlite::Connection& conn) {
    auto stmt = conn.prepare_cached("SELECT state, jobs FROM printer_delivery_counts");
    if (!stmt) return std::unexpected(stmt.error());
    std::map<std::string, std::uint64_t> counts;
    for (;;) {
        auto row = (*stmt)->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        const std::int64_t jobs = (*stmt)->column_int64(1);
        // A state's row stays when its last job leaves it: if the one queued job moves to sending,
        // the trigger sets queued to 0 and sending to 1, and the map gets sending alone.
        if (jobs > 0) counts[(*stmt)->column_text(0)] = static_cast<std::uint64_t>(jobs);
    }
    return counts;
}

}  // namespace printer::durable
