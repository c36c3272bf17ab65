/*
 * Turns delivery progress into JSON events and log lines for the host's sink. Each function builds
 * its payload or text first and makes the sink call inside guarded, which drops whatever the sink
 * throws. A delivery result produces a status event and then a log line, each under its own guard,
 * so losing one does not lose the other.
 */
#include "core/printer/events.h"

#include "core/printer/durable/store.h"

#include <fmt/format.h>

namespace printer {

namespace {
// The host's sink is outside code; whatever it throws stays out of the delivery path.
template <class F>
void guarded(F&& f) {
    // Catches every exception type, not just std::exception, and the caller gets no sign that the
    // call failed.
    try {
        f();
    } catch (...) {
    }
}
}  // namespace

void emit_durable_job_update(common::RuntimeEventSink& sink,
                             const std::optional<std::string>& job_id, durable::JobState state,
                             const std::optional<std::string>& error) {
    if (!job_id) return;
    // The error key is present even without an error, as null. Both arms are wrapped in
    // ordered_json because the conditional needs one common type.
    nlohmann::ordered_json payload = {
        {"jobId", *job_id},
        {"state", durable::state_text(state)},
        {"error", error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr)},
        {"updatedAtMs", durable::now_ms()}};
    // Capturing by reference is enough, as guarded runs the lambda before returning; the payload
    // is moved out and not used again.
    guarded([&] { sink.emit({"printer-durable-job-update", std::move(payload)}); });
}

void emit_status_answers_lost(common::RuntimeEventSink& sink, const PrinterDeviceConfig& config) {
    nlohmann::ordered_json payload = {{"id", config.id}, {"name", printer_label(config)}};
    guarded([&] { sink.emit({"printer-status-answers-lost", std::move(payload)}); });
}

void emit_status_update(common::RuntimeEventSink& sink, std::string_view printer_id,
                        std::string_view status, const PrintReceipt* receipt, PrinterHold held) {
    nlohmann::ordered_json payload = {{"id", printer_id}, {"status", status}};
    // Without a hold the key is left out, not set to null. An error with a paper_out hold and no
    // receipt gives just id, status and held.
    if (held != PrinterHold::none) payload["held"] = hold_name(held);
    if (receipt) {
        payload["deliveryState"] = receipt->delivery_state;
        payload["confirmationMode"] = receipt->confirmation_mode;
        // With a receipt that has no key, this field is null; without a receipt it is missing
        // altogether.
        payload["idempotencyKey"] = receipt->idempotency_key
                                        ? nlohmann::ordered_json(*receipt->idempotency_key)
                                        : nlohmann::ordered_json(nullptr);
        payload["deduplicated"] = receipt->deduplicated;
    }
    guarded([&] { sink.emit({"printer-status-update", std::move(payload)}); });
}

void log_delivery_result(common::RuntimeEventSink& sink, std::string_view printer_id,
                         std::string_view physical_key, const PrintOutcome& outcome) {
    if (outcome) {
        // The pointer refers to the receipt inside outcome, which outlives this call.
        emit_status_update(sink, printer_id, "connected", &*outcome);
        const std::string line = fmt::format(
            "Backend raw printer sent: id={} key={} bytes={} attempts={} reused={} delivery={}",
            printer_id, physical_key, outcome->bytes, outcome->attempts,
            outcome->reused_connection ? "true" : "false", outcome->delivery_state);
        guarded([&] { sink.log("printer", "INFO", line); });
    } else {
        // No receipt exists on failure, so the event's only detail beyond the status is the hold,
        // if the outcome carries one.
        emit_status_update(sink, printer_id, "error", nullptr, held_at_printer(outcome));
        const std::string line = fmt::format("Backend raw printer failed: id={} key={} error={}",
                                             printer_id, physical_key, outcome.error().text);
        guarded([&] { sink.log("printer", "WARN", line); });
    }
}

void log_duplicate_suppressed(common::RuntimeEventSink& sink, const PrinterDeviceConfig& config,
                              std::string_view physical_key, const PrintReceipt& receipt) {
    // Missing ids print as empty text: no idempotency key and durable id j7 end the line with
    // "idempotency= durable=j7". No status event is sent here.
    const std::string line = fmt::format(
        "Backend printer duplicate suppressed: id={} key={} idempotency={} durable={}", config.id,
        physical_key, receipt.idempotency_key.value_or(""), receipt.durable_job_id.value_or(""));
    guarded([&] { sink.log("printer", "INFO", line); });
}

}  // namespace printer
