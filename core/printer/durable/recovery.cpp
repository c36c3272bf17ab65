#include "core/printer/durable/recovery.h"

#include "core/printer/durable/rows.h"
#include "core/printer/events.h"
#include "platform/thread/worker.h"

#include <fmt/format.h>

namespace printer::durable {

common::Result<std::vector<DurableJob>> load_recovery_jobs(DurableStore& store) {
    std::vector<DurableJob> jobs;
    std::vector<std::pair<std::string, std::string>> undecodable;
    {
        auto locked = store.lock();
        auto stmt = locked.connection.prepare(
            "SELECT job_id, config_json, action_kind, action_json, payload FROM "
            "printer_delivery_jobs WHERE state = ?1 ORDER BY created_at_ms ASC, id ASC LIMIT ?2");
        if (!stmt) return common::fail("prepare durable recovery jobs", stmt.error());
        if (auto s = stmt->bind_all(
                {std::string("queued"), static_cast<std::int64_t>(kMaxRecoveryJobs)});
            !s)
            return common::fail("query durable recovery jobs", s.error());
        for (bool first = true;; first = false) {
            auto row = stmt->step();
            if (!row)
                return common::fail(
                    first ? "query durable recovery jobs" : "decode durable recovery rows",
                    row.error());
            if (!*row) break;
            auto job =
                detail::decode_job(stmt->column_text(0), stmt->column_text(1), stmt->column_text(2),
                                   stmt->column_text(3), stmt->column_blob(4).bytes);
            if (job)
                jobs.push_back(std::move(*job));
            else
                undecodable.emplace_back(stmt->column_text(0), job.error().text);
        }
    }
    for (const auto& [job_id, error] : undecodable)
        if (auto s = mark_terminal(store, job_id, "queued", "failed", error); !s)
            return std::unexpected(s.error());
    return jobs;
}

PrintOutcome dispatch_stored_job(PrinterTransportState& state, const SharedSink& sink,
                                 DurableJob job) {
    const std::string key = physical_key(job.config);
    return dispatch_to_worker(state, sink, job.config, std::move(job.action), key, job.job_id);
}

void recovery_worker_main(std::stop_token stop, std::vector<DurableJob> jobs,
                          PrinterTransportState& state, const SharedSink& sink) {
    for (auto& job : jobs) {
        if (stop.stop_requested()) return;
        const std::string job_id = job.job_id;
        emit_durable_job_update(*sink, job_id, "queued", std::nullopt);
        auto outcome = dispatch_stored_job(state, sink, std::move(job));
        if (!outcome)
            sink->log("printer", "WARN",
                      fmt::format("durable print recovery failed: job={} error={}", job_id,
                                  outcome.error().text));
    }
}

common::Result<std::size_t> start_recovery_worker(const SharedTransportState& state,
                                                  SharedSink sink) {
    stop_recovery(*state);
    auto jobs = load_recovery_jobs(state->store());
    if (!jobs) return std::unexpected(jobs.error());
    const std::size_t n = jobs->size();
    if (n == 0) return 0;
    // The thread holds the state by reference: the state's destructor stops and joins it, so a
    // last reference dropped on this thread could never join itself.
    auto thread = platform::thread::start_worker(
        "morvenkast-durable-recovery", [&st = *state, jobs = std::move(*jobs),
                                        sink = std::move(sink)](std::stop_token stop) mutable {
            recovery_worker_main(std::move(stop), std::move(jobs), st, sink);
        });
    if (!thread) return common::fail("failed to start durable print recovery", thread.error());
    std::lock_guard lock(state->recovery_mutex);
    state->recovery = std::move(*thread);
    return n;
}

PrintOutcome retry_and_dispatch(PrinterTransportState& state, const SharedSink& sink,
                                std::string_view job_id) {
    auto job = retry_job(state.store(), job_id);
    if (!job) return std::unexpected(job.error());
    emit_durable_job_update(*sink, job->job_id, "queued", std::nullopt);
    return dispatch_stored_job(state, sink, std::move(*job));
}

}  // namespace printer::durable
