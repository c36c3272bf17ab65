#include "webview/lifecycle/backend.h"

#include "core/generator/native.h"
#include "core/operational/shared_database.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/scale/state.h"
#include "core/scale/worker.h"
#include "core/session/session.h"
#include "platform/fs/fs.h"
#include "webview/lifecycle/event_sink.h"

#include <cstdlib>

// The back-end modules join here as they land; until then their steps keep their place in the
// order and do nothing. Still to join, in order:
//   open_and_register_stores: printer::init_transport_state on "client_data.db"
//     (PrinterTransportState, between the scale and the generator).
//   apply_pending_rollback: transfer::apply_pending_rollback.
//   start_workers: TelemetryState on the data folder; printer::durable::start_recovery_worker
//     ("scheduled N durable print jobs for recovery" when N > 0); NetworkState +
//     network::start_network_worker; IngressState + ingress::start_ingress_worker;
//     telemetry::start_telemetry_worker.
//   stop_*: ingress::wake_listener and the ingress thread; telemetry::stop_telemetry; the
//     network worker's stop flag and thread; stopping every printer worker of
//     PrinterTransportState.

namespace lifecycle::backend {

namespace fs = std::filesystem;

common::Result<fs::path> resolve_data_dir() {
    if (const char* dir = std::getenv("MORVENKAST_DATA_DIR"); dir && *dir) return fs::path(dir);
    auto base = platform::fs::app_data_dir();
    if (!base)
        return common::fail("APPDATA is not available; legacy Morvenkast data path is unknown");
    return *base / "morvenkast-desktop";
}

common::Result<std::optional<std::string>> apply_pending_rollback(const fs::path&) {
    return std::optional<std::string>{};
}

common::Status open_and_register_stores(shell::App& app, const fs::path& data_dir) {
    // One sink for the whole station: the workers' events go to the page, their log lines to
    // the runtime log.
    auto sink = std::make_shared<StationEventSink>(app, app.state<RuntimeState>());
    app.plugins().manage<common::RuntimeEventSink>(sink);

    app.states().manage(std::make_shared<persisted::PersistedState>(data_dir, sink.get()));
    auto db = operational::open_shared_database(data_dir);
    if (!db) return std::unexpected(db.error());
    app.states().manage(std::make_shared<operational::SharedDatabase>(std::move(*db)));
    app.states().manage(std::make_shared<session::OperatorSessionStore>(data_dir));
    app.states().manage(scale::ScaleState::create());
    app.states().manage(std::make_shared<generator::GeneratorState>());
    return common::ok();
}

common::Status start_workers(shell::App& app, RuntimeState& runtime, const fs::path&) {
    // The scale connects on its own at start; a configuration it refuses leaves it
    // disconnected and is reported, and the station starts anyway.
    auto scale_state = app.state<scale::ScaleState>();
    auto settings = app.state<persisted::PersistedState>();
    auto sink = app.plugins().state<common::RuntimeEventSink>();
    if (scale_state && settings && sink) {
        auto started =
            scale::start_scale_worker(*scale_state, sink, persisted::load_scale_config(*settings));
        if (!started) {
            (void)write_runtime_log(runtime, "ERROR",
                                    "scale auto-connect failed: " + started.error().text);
        }
    }
    return common::ok();
}

void stop_ingress(shell::App&) {}
void stop_telemetry(shell::App&) {}
void stop_network(shell::App&) {}
void stop_scale(shell::App& app) {
    auto scale_state = app.state<scale::ScaleState>();
    auto sink = app.plugins().state<common::RuntimeEventSink>();
    if (scale_state && sink) scale::disconnect_scale(*scale_state, *sink);
}
void stop_printers(shell::App&) {}

}  // namespace lifecycle::backend
