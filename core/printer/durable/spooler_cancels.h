#pragma once
// System-printer jobs the station gave up on whose cancel the spooler has not confirmed yet,
// in table spooler_cancels of the print store: kept across restarts until the cancel is
// confirmed, so a job left in the spooler's queue cannot print behind the operator's back, but
// no longer than a bound: a scheduler that never comes back must not be asked for ever.

#include "core/common/result.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/spooler_cancel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace printer::durable {

// Created with the store when missing.
extern const std::string_view kSpoolerCancelsTableSql;

// One kept cancel with its row. A stored job id that is no number reads as job id 0 (no job a
// spooler can hold); `stored_id` is the id as the row has it.
struct KeptSpoolerCancel {
    std::int64_t row = 0;
    SpoolerCancel cancel;
    std::string stored_id;
    std::int64_t kept_at_ms = 0;
};

// Keeps the cancel (once per scheduler and job id).
common::Status keep_spooler_cancel(DurableStore& store, const SpoolerCancel& cancel);
// Every kept cancel, oldest first.
common::Result<std::vector<SpoolerCancel>> spooler_cancels(DurableStore& store);
common::Result<std::vector<KeptSpoolerCancel>> kept_spooler_cancels(DurableStore& store);
// Records a failed attempt and why it failed (the keeper notes each new reason).
common::Status note_spooler_cancel_attempt(DurableStore& store, std::int64_t row,
                                           std::string_view error);
// The spooler confirmed it: the cancel is no longer kept.
common::Status drop_spooler_cancel(DurableStore& store, std::int64_t row);
// Ends the cancels kept before `kept_before_ms` (Unix ms), whatever their id; returns them.
common::Result<std::vector<KeptSpoolerCancel>> prune_spooler_cancels(DurableStore& store,
                                                                     std::int64_t kept_before_ms);

}  // namespace printer::durable
