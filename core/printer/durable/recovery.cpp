/*
 * Collects the queued jobs for delivery after a start and takes the rows that cannot be decoded
 * out of the queue. It works in two passes: the first reads under the store's lock and sorts rows
 * into good and damaged, the second marks the damaged ones as failed. The good jobs are returned
 * only when both passes succeed.
 */
#include "core/printer/durable/recovery.h"

#include "core/printer/durable/rows.h"

namespace printer::durable {

common::Result<std::vector<DurableJob>> load_recovery_jobs(DurableStore& store) {
    std::vector<DurableJob> jobs;
    std::vector<std::pair<std::string, std::string>> undecodable;
    {
        // This block gives up the lock and the open read before the damaged rows are marked
        // through the store below.
        auto locked = store.lock();
        auto stmt = locked.connection.prepare(
            "SELECT job_id, config_json, action_kind, action_json, payload FROM "
            "printer_delivery_jobs WHERE state = ?1 ORDER BY created_at_ms ASC, id ASC LIMIT ?2");
        if (!stmt) return common::fail("prepare durable recovery jobs", stmt.error());
        if (auto s = stmt->bind_all({std::string(state_text(JobState::Queued)),
                                     static_cast<std::int64_t>(kMaxRecoveryJobs)});
            !s)
            return common::fail("query durable recovery jobs", s.error());
        for (bool first = true;; first = false) {
            auto row = stmt->step();
            if (!row)
                return common::fail(
                    first ? "query durable recovery jobs" : "decode durable recovery rows",
                    row.error());
            if (!*row) break;
            // A damaged row uses up part of the limit too: of 512 rows read with 3 undecodable,
            // 509 jobs are returned.
            auto job =
                detail::decode_job(stmt->column_text(0), stmt->column_text(1), stmt->column_text(2),
                                   stmt->column_text(3), stmt->column_blob(4).bytes);
            if (job)
                jobs.push_back(std::move(*job));
            else
                undecodable.emplace_back(stmt->column_text(0), job.error().text);
        }
    }
    // Queued is passed as the state the job is expected to be in, Failed as the one it gets. An
    // error here ends the whole call, and the decoded jobs are not returned.
    for (const auto& [job_id, error] : undecodable)
        if (auto s = mark_terminal(store, job_id, JobState::Queued, JobState::Failed, error); !s)
            return std::unexpected(s.error());
    return jobs;
}

}  // namespace printer::durable
