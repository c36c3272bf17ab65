/*
 * Announces a registered label job as queued and puts it in its printer worker's queue, returning
 * the pending delivery without waiting for it. The two forms differ only in where configuration
 * and action come from: the durable row or the caller.
 */
#include "native/native_print/pack/enqueue.h"

#include "core/printer/events.h"

namespace native_print {

common::Result<printer::PendingDelivery> enqueue_print(printer::PrinterTransportState& transport,
                                                       const printer::SharedSink& events,
                                                       std::string_view job_id) {
    auto job = printer::durable::load_job(transport.store(), job_id);
    if (!job) return std::unexpected(job.error());
    // Announced only after the reload succeeded, and before the hand-off, so "queued" precedes
    // whatever the worker reports.
    printer::emit_durable_job_update(*events, job->job_id, printer::durable::JobState::Queued,
                                     std::nullopt);
    return printer::hand_off_to_worker(transport, events, job->config, std::move(job->action),
                                       printer::physical_key(job->config), job->job_id);
}

common::Result<printer::PendingDelivery> enqueue_print(printer::PrinterTransportState& transport,
                                                       const printer::SharedSink& events,
                                                       const std::string& job_id,
                                                       DeliveryRequest request) {
    // The job must be registered already; nothing here checks that the request matches the stored
    // row.
    printer::emit_durable_job_update(*events, job_id, printer::durable::JobState::Queued,
                                     std::nullopt);
    const std::string key = printer::physical_key(request.config);
    // Only the action is moved out of the request; the configuration is passed as it stands.
    return printer::hand_off_to_worker(transport, events, request.config, std::move(request.action),
                                       key, job_id);
}

}  // namespace native_print
