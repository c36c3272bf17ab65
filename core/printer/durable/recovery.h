#pragma once
// The store's side of delivering stored jobs again without the caller that submitted them:
// which jobs a start-up recovery takes. The thread that delivers them and the operator's retry
// live in core/printer/durable_recovery.h, above the printer workers they hand the jobs to.

#include "core/common/result.h"
#include "core/printer/durable/store.h"

#include <vector>

namespace printer::durable {

// The queued jobs (at most 512), oldest first. A row that cannot be decoded is marked "failed"
// with its decode error and skipped, so one damaged row cannot keep the station from starting.
common::Result<std::vector<DurableJob>> load_recovery_jobs(DurableStore& store);

}  // namespace printer::durable
