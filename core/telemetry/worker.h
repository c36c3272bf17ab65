#pragma once
// The telemetry worker "morvenkast-telemetry" and the report cycle.
//
// A cycle (worker, "desktop_telemetry_flush" with reason "manual") records a heartbeat with
// the summaries of every worker, delivers the outbox when the server is connected, builds
// the production report after the cursor, sends it or spools it, advances the cursor and
// prunes reported event rows. Cycles run about `first_cycle_after` after the start (at once
// as "reconnect" when the server is already connected), after every reconnection, and then
// once per interval. The Boolean "autoReport" false of the printer settings switches
// production telemetry off: no heartbeat, no report, no count of cycles.
//
// stop_telemetry stops and joins the worker, records "runtime_stopped" and spools a final
// report (never uploads it).

#include "core/common/result.h"
#include "core/telemetry/state.h"

#include <stop_token>
#include <string_view>

namespace telemetry {

// Records "runtime_started" and starts the thread; a running worker is left alone. Errors:
// the event's own error (no worker then), "failed to start telemetry worker: ...".
common::Status start_telemetry_worker(TelemetryState& state);
void telemetry_worker_loop(TelemetryState& state, const std::stop_token& stop);
// Errors fail the cycle; the cursor then stays where the last hand-over put it.
common::Status run_telemetry_cycle(TelemetryState& state, std::string_view reason);
void stop_telemetry(TelemetryState& state);
TelemetrySummary telemetry_summary(TelemetryState& state);

// The heartbeat's fields: "reason", "uptimeMs", "network", "ingress", "scale",
// "printerTransport", "durablePrintQueue", "generator", "delivery".
json::Json heartbeat_fields(TelemetryState& state, std::string_view reason);

}  // namespace telemetry
