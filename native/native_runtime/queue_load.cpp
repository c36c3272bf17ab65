/*
 * Reads the durable summary and then the newest jobs, at most kQueueListedJobs of them, and
 * returns the first error instead of a partly filled load.
 */
#include "native/native_runtime/queue_load.h"

namespace native_runtime {

common::Result<QueueLoad> load_print_queue(printer::PrinterTransportState& printers) {
    QueueLoad load;
    auto summary = printer::durable::summarize(printers.store());
    if (!summary) return std::unexpected(summary.error());
    load.summary = *summary;
    auto jobs = printer::durable::list_jobs(printers.store(), std::nullopt, kQueueListedJobs);
    if (!jobs) return std::unexpected(jobs.error());
    load.jobs = std::move(*jobs);
    return load;
}

}  // namespace native_runtime
