#pragma once
// Handing a registered label job to its printer. The print roads register the job first (a
// pack's job in the pack's own transaction), then enqueue_print announces it "queued" and puts
// it in its printer worker's queue: with the configuration and action the road has just
// registered, or, given only the job's id, as its durable row holds them. It returns at once with
// the pending delivery; printer::wait_delivery then waits for the outcome until 60 s after the
// hand-off. Runs on a print worker thread; the durable store's lock is held only for the reload.

#include "core/common/result.h"
#include "core/printer/transport_state.h"
#include "native/native_print/render.h"

#include <string_view>

namespace native_print {

// Errors: the reload's ("durable print job id must be a UUID", "load durable print job: .."),
// with nothing announced and the row unchanged; the hand-off's ("printer queue is full
// (capacity <n>)", "printer worker is disconnected", the worker start failure), after which
// the job is marked "failed".
common::Result<printer::PendingDelivery> enqueue_print(printer::PrinterTransportState& transport,
                                                       const printer::SharedSink& events,
                                                       std::string_view job_id);

// The same for a job whose registration the caller holds: `request` is what it registered
// under `job_id` (committed), so nothing is read back. Errors: the hand-off's.
common::Result<printer::PendingDelivery> enqueue_print(printer::PrinterTransportState& transport,
                                                       const printer::SharedSink& events,
                                                       const std::string& job_id,
                                                       DeliveryRequest request);

}  // namespace native_print
