#pragma once
// What a queue worker reads for the print queue screen: the durable summary and the newest
// jobs. Plain data without Qt, so it travels on the result channel.

#include "core/common/result.h"
#include "core/printer/durable/list.h"
#include "core/printer/transport_state.h"

#include <cstdint>
#include <vector>

namespace native_runtime {

inline constexpr std::uint64_t kQueueListedJobs = 100;

struct QueueLoad {
    printer::durable::DurableSummary summary;
    std::vector<printer::durable::DurableJobRecord> jobs;  // newest created first
};

// The summary, then at most 100 jobs of every state; the first error ends the load.
common::Result<QueueLoad> load_print_queue(printer::PrinterTransportState& printers);

}  // namespace native_runtime
