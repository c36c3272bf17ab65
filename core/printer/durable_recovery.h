#pragma once
// Delivering stored jobs again without the caller that submitted them: at start-up for the
// jobs still "queued" (at most 512, oldest first, on the thread "morvenkast-durable-recovery"),
// and on the operator's retry of a "failed", "uncertain" or "cancelled" job. Jobs that were
// being sent when the process stopped are "uncertain" by then and only the operator's retry
// sends them again.

#include "core/common/result.h"
#include "core/printer/durable/store.h"
#include "core/printer/transport_state.h"

#include <stop_token>
#include <vector>

namespace printer {

// Reads the queued jobs and hands them, one after another, to their printers on the state's
// recovery thread (a recovery still running is stopped first). Returns how many were
// scheduled (0: no thread was started). stop_all_workers stops the recovery before the
// printer workers, so it never starts a worker after them; the jobs it had not reached stay
// "queued" for the next start.
common::Result<std::size_t> start_recovery_worker(const SharedTransportState& state,
                                                  SharedSink sink);

void recovery_worker_main(std::stop_token stop, std::vector<durable::DurableJob> jobs,
                          PrinterTransportState& state, const SharedSink& sink);

// Puts the job back to "queued", reports it and delivers it; the delivery outcome. With `to`
// it goes to that printer with that payload (durable::retry_job).
PrintOutcome retry_and_dispatch(PrinterTransportState& state, const SharedSink& sink,
                                std::string_view job_id, const durable::Retarget* to = nullptr);

PrintOutcome dispatch_stored_job(PrinterTransportState& state, const SharedSink& sink,
                                 durable::DurableJob job);

}  // namespace printer
