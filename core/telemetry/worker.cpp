#include "core/telemetry/worker.h"

#include "core/persisted/identity.h"
#include "core/telemetry/events.h"
#include "core/telemetry/outbox.h"
#include "core/telemetry/report.h"
#include "core/telemetry/text.h"
#include "core/transfer/demo.h"
#include "platform/thread/worker.h"

#include <system_error>

namespace telemetry {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

json::Json hook_json(const std::function<json::OrderedJson()>& hook) {
    return hook ? json::Json(hook()) : json::Json(nullptr);
}

// Stores the advanced cursor, removing the spooled file again when that fails so the same
// rows are not both queued and offered again.
common::Status store_cursor_after_spool(TelemetryState& state, const ProductionReport& report,
                                        const std::filesystem::path& spooled) {
    if (auto s = write_report_cursor(state.cursor_path(), report.cursor); !s) {
        std::error_code ec;
        std::filesystem::remove(spooled, ec);
        return s;
    }
    return common::ok();
}

common::Result<std::string> serialize_payload(const ProductionReport& report) {
    std::string payload;
    try {
        payload = report.report.dump();
    } catch (const json::Json::exception& e) {
        return common::fail("failed to serialize telemetry report", e.what());
    }
    if (payload.size() > kReportPayloadLimit) {
        return common::fail("telemetry report of " + std::to_string(payload.size()) +
                            " bytes exceeds the " + std::to_string(kReportPayloadLimit) +
                            "-byte limit");
    }
    return payload;
}

}  // namespace

json::Json heartbeat_fields(TelemetryState& state, std::string_view reason) {
    const auto& o = state.options();
    json::Json durable = nullptr;
    if (o.durable_summary) {
        auto summary = o.durable_summary();
        durable = summary ? json::Json(*summary)
                          : json::Json{{"error", sanitize_text(summary.error().text, 512)}};
    }
    return {{"reason", sanitize_text(reason, 64)},
            {"uptimeMs", state.uptime_ms()},
            {"network", hook_json(o.network_summary)},
            {"ingress", hook_json(o.ingress_summary)},
            {"scale", hook_json(o.scale_summary)},
            {"printerTransport", hook_json(o.printer_transport_summary)},
            {"durablePrintQueue", std::move(durable)},
            {"generator", hook_json(o.generator_summary)},
            {"delivery", json::Json(serialize_summary(telemetry_summary(state)))}};
}

TelemetrySummary telemetry_summary(TelemetryState& state) {
    TelemetrySummary s;
    if (auto usage = outbox_usage(state.outbox_dir())) {
        s.pendingFiles = usage->files;
        s.pendingBytes = usage->bytes;
    }
    s.autoReportEnabled = state.auto_report_enabled();
    {
        std::lock_guard lock(state.worker_lock_);
        s.workerRunning =
            state.worker_.has_value() && state.worker_finished_ && !*state.worker_finished_;
    }
    s.intervalMs = static_cast<std::uint64_t>(state.interval().count());
    s.uptimeMs = state.uptime_ms();
    s.recordedEvents = state.recordedEvents;
    s.reportCycles = state.reportCycles;
    s.sentReports = state.sentReports;
    s.spooledReports = state.spooledReports;
    s.retriedReports = state.retriedReports;
    s.failedReports = state.failedReports;
    s.deferredWithoutIdentity = state.deferredWithoutIdentity;
    s.lastSuccessAt = state.last_success();
    s.lastError = state.last_error();
    return s;
}

common::Status start_telemetry_worker(TelemetryState& state) {
    std::lock_guard lock(state.worker_lock_);
    if (state.worker_) return common::ok();
    if (auto s = record_telemetry_event(state, "INFO", "runtime", "runtime_started",
                                        {{"version", state.options().version}});
        !s) {
        return s;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto worker = platform::thread::start_worker("morvenkast-telemetry",
                                                 [&state, finished](std::stop_token stop) {
                                                     telemetry_worker_loop(state, stop);
                                                     *finished = true;
                                                 });
    if (!worker) return common::fail("failed to start telemetry worker", worker.error());
    state.worker_.emplace(std::move(*worker));
    state.worker_finished_ = std::move(finished);
    return common::ok();
}

void telemetry_worker_loop(TelemetryState& state, const std::stop_token& stop) {
    const auto& o = state.options();
    auto deadline = Clock::now() + o.first_cycle_after;
    bool previously_disconnected = true;
    while (!stop.stop_requested()) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        milliseconds wait = std::clamp(left, milliseconds(0), o.poll);
        bool woken = state.wait_for_wake(wait, stop);
        if (stop.stop_requested()) return;
        bool disconnected = !state.server_connected();
        std::string_view reason;
        if (woken) {
            reason = "manual";
        } else if (previously_disconnected && !disconnected) {
            reason = "reconnect";
        } else if (Clock::now() < deadline) {
            previously_disconnected = disconnected;
            continue;
        } else {
            reason = "periodic";
        }
        (void)run_telemetry_cycle(state, reason);
        deadline = Clock::now() + state.interval();
        previously_disconnected = disconnected;
    }
}

namespace {

// One cycle under the cycle lock.
common::Status run_cycle_locked(TelemetryState& state, std::string_view reason) {
    if (!state.auto_report_enabled()) return common::ok();
    // A demonstration's packs are no production, and its server address is not the plant's:
    // no report is built, spooled or sent, and the queued ones of before wait for the exit.
    if (transfer::demo_reports_wait(state.persisted())) return common::ok();
    state.reportCycles.fetch_add(1);

    json::Json heartbeat = heartbeat_fields(state, reason);
    if (auto s = record_telemetry_event(state, "INFO", "runtime", "heartbeat", heartbeat); !s)
        return s;

    // A queued report the server refused is reported once the fresh report is handed over,
    // so its refusal is what the summary shows after this cycle.
    std::optional<std::string> refused;
    if (state.server_connected()) {
        auto flushed = flush_outbox(state, state.printer_settings());
        if (!flushed) return std::unexpected(flushed.error());
        refused = std::move(*flushed);
    }
    auto finish = [&]() -> common::Status {
        if (refused) return common::fail(*refused);
        return common::ok();
    };
    auto cursor = read_report_cursor(state.cursor_path());
    if (!cursor) return std::unexpected(cursor.error());
    auto report = build_production_report(state.persisted(), *cursor);
    if (!report) return std::unexpected(report.error());
    if (report->printed == 0 && report->deleted == 0 && report->logs == 0) return finish();

    if (!persisted::load_identity(state.persisted())) {
        state.deferredWithoutIdentity.fetch_add(1);
        const std::string warning =
            "telemetry report deferred: station identity is not available; the rows stay queued";
        state.runtime_log("WARN", warning);
        state.set_last_error(warning);
        return finish();
    }
    auto payload = serialize_payload(*report);
    if (!payload) return std::unexpected(payload.error());

    std::string outcome = "spooled";
    json::Json settings = state.printer_settings();
    std::optional<UploadOutcome> uploaded;
    if (state.server_connected()) {
        auto sent = upload_report(state, *payload, settings);
        if (!sent) return std::unexpected(sent.error());
        uploaded = *sent;
    }
    if (uploaded && uploaded->kind == UploadKind::Delivered) {
        if (auto s = write_report_cursor(state.cursor_path(), report->cursor); !s) return s;
        state.sentReports.fetch_add(1);
        state.mark_delivery_success();
        outcome = "sent";
    } else {
        auto spooled = spool_report(state.outbox_dir(), *payload);
        if (!spooled) return std::unexpected(spooled.error());
        if (auto s = store_cursor_after_spool(state, *report, *spooled); !s) return s;
        state.spooledReports.fetch_add(1);
        if (uploaded && uploaded->kind == UploadKind::Rejected) {
            // Retrying the same rows would be refused forever; keep the report aside, go on
            // with the next rows and show the refusal.
            if (auto s = set_aside_report(*spooled); !s) return s;
            if (auto s = prune_reported_logs(state.data_dir(), report->cursor.lastErrorId); !s)
                return s;
            return common::fail("server rejected telemetry report with HTTP " +
                                std::to_string(uploaded->status) + "; kept as " +
                                spooled->filename().string() + std::string(kRejectedSuffix));
        }
    }
    if (auto s = prune_reported_logs(state.data_dir(), report->cursor.lastErrorId); !s) return s;
    state.runtime_log("INFO", "telemetry report(" + std::string(reason) +
                                  "): " + std::to_string(report->printed) + " labels, " +
                                  std::to_string(report->deleted) + " deleted, " +
                                  std::to_string(report->logs) + " logs -> " + outcome);
    return finish();
}

}  // namespace

common::Status run_telemetry_cycle(TelemetryState& state, std::string_view reason) {
    std::lock_guard cycle(state.cycle_lock_);
    // Every failed cycle shows as the last error, a manual flush as much as a periodic one.
    auto ran = run_cycle_locked(state, reason);
    if (!ran) record_cycle_failure(state, ran.error().text);
    return ran;
}

void stop_telemetry(TelemetryState& state) {
    state.stop_worker_thread();

    // Shutdown goes on without the event: telemetry never holds the station back.
    (void)record_telemetry_event(state, "INFO", "runtime", "runtime_stopped",
                                 {{"uptimeMs", state.uptime_ms()}});
    if (!state.auto_report_enabled()) return;

    std::lock_guard cycle(state.cycle_lock_);
    auto final_report = [&]() -> common::Status {
        auto cursor = read_report_cursor(state.cursor_path());
        if (!cursor) return std::unexpected(cursor.error());
        auto report = build_production_report(state.persisted(), *cursor);
        if (!report) return std::unexpected(report.error());
        if (report->printed == 0 && report->deleted == 0 && report->logs == 0) return common::ok();
        if (!persisted::load_identity(state.persisted())) {
            state.deferredWithoutIdentity.fetch_add(1);
            return common::ok();
        }
        auto payload = serialize_payload(*report);
        if (!payload) return std::unexpected(payload.error());
        auto spooled = spool_report(state.outbox_dir(), *payload);
        if (!spooled) return std::unexpected(spooled.error());
        if (auto s = store_cursor_after_spool(state, *report, *spooled); !s) return s;
        state.spooledReports.fetch_add(1);
        if (auto s = prune_reported_logs(state.data_dir(), report->cursor.lastErrorId); !s)
            return s;
        state.runtime_log("INFO", "telemetry report(shutdown) spooled during shutdown");
        return common::ok();
    };
    if (auto s = final_report(); !s) record_cycle_failure(state, s.error().text);
}

}  // namespace telemetry
