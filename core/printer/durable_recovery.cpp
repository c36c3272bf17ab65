/*
 * Sends stored jobs to the printer workers, either as a batch on a background thread or singly on
 * the caller's thread. Both paths report a job as queued and then go through dispatch_stored_job.
 * The batch path logs a failed job and moves on, while a retry hands the outcome back to its
 * caller.
 */
#include "core/printer/durable_recovery.h"

#include "core/printer/durable/recovery.h"
#include "core/printer/events.h"
#include "platform/thread/worker.h"

#include <fmt/format.h>

namespace printer {

PrintOutcome dispatch_stored_job(PrinterTransportState& state, const SharedSink& sink,
                                 durable::DurableJob job) {
    // Only the action is moved out of the job, because config and job_id are read in the same
    // call.
    const std::string key = physical_key(job.config);
    return dispatch_to_worker(state, sink, job.config, std::move(job.action), key, job.job_id);
}

void recovery_worker_main(std::stop_token stop, std::vector<durable::DurableJob> jobs,
                          PrinterTransportState& state, const SharedSink& sink) {
    for (auto& job : jobs) {
        // A stop is noticed only between jobs, so the dispatch under way returns first.
        if (stop.stop_requested()) return;
        // Copied, since the job is moved into the dispatch and the warning below still needs its
        // id.
        const std::string job_id = job.job_id;
        emit_durable_job_update(*sink, job_id, durable::JobState::Queued, std::nullopt);
        auto outcome = dispatch_stored_job(state, sink, std::move(job));
        if (!outcome)
            sink->log("printer", "WARN",
                      fmt::format("durable print recovery failed: job={} error={}", job_id,
                                  outcome.error().text));
    }
}

common::Result<std::size_t> start_recovery_worker(const SharedTransportState& state,
                                                  SharedSink sink) {
    // Stopping comes before loading, so the list is not read while an earlier recovery is still
    // working through the same queued jobs.
    stop_recovery(*state);
    // System-printer jobs an earlier run gave up on are asked to be cancelled again.
    state->cancel_keeper()->resume(sink);
    auto jobs = durable::load_recovery_jobs(state->store());
    if (!jobs) return std::unexpected(jobs.error());
    // Counted before the vector is moved into the thread's closure.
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
    // The thread is already running here; the lock covers only storing its handle.
    std::lock_guard lock(state->recovery_mutex);
    state->recovery = std::move(*thread);
    return n;
}

PrintOutcome retry_and_dispatch(PrinterTransportState& state, const SharedSink& sink,
                                std::string_view job_id, const durable::Retarget* to) {
    auto job = durable::retry_job(state.store(), job_id, to);
    if (!job) return std::unexpected(job.error());
    // Reported only once retry_job has succeeded, so a refused retry emits no event.
    emit_durable_job_update(*sink, job->job_id, durable::JobState::Queued, std::nullopt);
    return dispatch_stored_job(state, sink, std::move(*job));
}

}  // namespace printer
