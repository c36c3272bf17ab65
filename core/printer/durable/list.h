#pragma once
// The two read operations behind the print queue screens and telemetry: the job list (newest
// first) and the count of jobs by state. Both only read and hold the store's mutex while they
// do; neither emits an event.

#include "core/common/result.h"
#include "core/printer/durable/store.h"

#include <optional>
#include <string>
#include <vector>

namespace printer::durable {

struct DurableSummary {
    std::uint64_t queued = 0, rendering = 0, sending = 0, accepted = 0, uncertain = 0, failed = 0,
                  cancelled = 0, total = 0;
    std::uint64_t startup_marked_uncertain = 0;
    json::OrderedJson to_json() const;
};

// Filter: trimmed; empty means all states, else one of the seven names exactly
// ("invalid durable print state filter: <filter>"). Limit: 50 when absent, clamped to 1..200.
common::Result<std::vector<DurableJobRecord>> list_jobs(DurableStore& store,
                                                        std::optional<std::string_view> state,
                                                        std::optional<std::uint64_t> limit);

common::Result<DurableSummary> summarize(DurableStore& store);

}  // namespace printer::durable
