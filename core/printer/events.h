#pragma once
// What printer delivery tells its host while it works: the events
// "printer-durable-job-update" and "printer-status-update", and the log lines of target
// "printer". A failing sink never fails a job.

#include "core/common/event_sink.h"
#include "core/printer/durable/job_state.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/receipt.h"

#include <optional>
#include <string>
#include <string_view>

namespace printer {

// Nothing when the job has no durable id. Payload: jobId, state, error (or null), updatedAtMs.
void emit_durable_job_update(common::RuntimeEventSink& sink,
                             const std::optional<std::string>& job_id, durable::JobState state,
                             const std::optional<std::string>& error);

// status "connected" or "error"; with a receipt also deliveryState, confirmationMode,
// idempotencyKey and deduplicated; an error of a printer that holds the label names the hold
// ("held": "paused", "paper_out", "head_open"), since the printer took the label and is stopped,
// not out of reach.
void emit_status_update(common::RuntimeEventSink& sink, std::string_view printer_id,
                        std::string_view status, const PrintReceipt* receipt,
                        PrinterHold held = PrinterHold::none);

// "printer-status-answers-lost" (id, name): a printer known to answer its status left the
// queries behind a label unanswered; its labels cannot be confirmed until a printer check.
void emit_status_answers_lost(common::RuntimeEventSink& sink, const PrinterDeviceConfig& config);

// For every outcome of a raw, bitmap or page job: the status update and an INFO or WARN line.
void log_delivery_result(common::RuntimeEventSink& sink, std::string_view printer_id,
                         std::string_view physical_key, const PrintOutcome& outcome);

// When a repeat is answered from an earlier job.
void log_duplicate_suppressed(common::RuntimeEventSink& sink, const PrinterDeviceConfig& config,
                              std::string_view physical_key, const PrintReceipt& receipt);

}  // namespace printer
