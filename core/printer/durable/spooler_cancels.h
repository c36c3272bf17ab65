#pragma once
// System-printer jobs the station gave up on whose cancel the spooler has not confirmed yet,
// in table spooler_cancels of the print store: kept across restarts until the cancel is
// confirmed, so a job left in the spooler's queue cannot print behind the operator's back.

#include "core/common/result.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/spooler_cancel.h"

#include <string_view>
#include <vector>

namespace printer::durable {

// Created with the store when missing.
extern const std::string_view kSpoolerCancelsTableSql;

// Keeps the cancel (once per scheduler and job id).
common::Status keep_spooler_cancel(DurableStore& store, const SpoolerCancel& cancel);
// Every kept cancel, oldest first.
common::Result<std::vector<SpoolerCancel>> spooler_cancels(DurableStore& store);
// Records a failed attempt and why it failed (the keeper notes each new reason).
common::Status note_spooler_cancel_attempt(DurableStore& store, const SpoolerCancel& cancel,
                                           std::string_view error);
// The spooler confirmed it: the cancel is no longer kept.
common::Status drop_spooler_cancel(DurableStore& store, const SpoolerCancel& cancel);

}  // namespace printer::durable
