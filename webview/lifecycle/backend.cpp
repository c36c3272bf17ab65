#include "webview/lifecycle/backend.h"

#include "core/generator/native.h"
#include "core/ingress/ingress.h"
#include "core/network/network.h"
#include "core/operational/shared_database.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/printer/durable/recovery.h"
#include "core/printer/transport_state.h"
#include "core/scale/state.h"
#include "core/scale/worker.h"
#include "core/session/session.h"
#include "webview/lifecycle/event_sink.h"

#include <memory>

// The back-end modules join here as they land. Still to join, in order:
//   apply_pending_rollback: transfer::apply_pending_rollback.
//   start_workers: TelemetryState on the data folder (before durable recovery);
//     telemetry::start_telemetry_worker.
//   stop_*: telemetry::stop_telemetry.

namespace lifecycle::backend {

namespace fs = std::filesystem;

common::Result<fs::path> resolve_data_dir() {
    auto state = persisted::resolve_data_dir();
    if (!state) return std::unexpected(state.error());
    return state->data_dir();
}

std::shared_ptr<common::RuntimeEventSink> station_sink(shell::App& app) {
    if (auto sink = app.plugins().state<StationEventSink>()) return sink;
    auto sink = std::make_shared<StationEventSink>(app, app.state<RuntimeState>());
    app.plugins().manage(sink);
    return sink;
}

common::Result<std::optional<std::string>> apply_pending_rollback(const fs::path&) {
    return std::optional<std::string>{};
}

common::Status open_and_register_stores(shell::App& app, const fs::path& data_dir) {
    auto sink = station_sink(app);
    app.states().manage(std::make_shared<persisted::PersistedState>(data_dir, sink.get()));
    auto db = operational::open_shared_database(data_dir);
    if (!db) return std::unexpected(db.error());
    app.states().manage(std::make_shared<operational::SharedDatabase>(std::move(*db)));
    app.states().manage(std::make_shared<session::OperatorSessionStore>(data_dir));
    app.states().manage(scale::ScaleState::create());
    auto printers = printer::init_transport_state(data_dir / "client_data.db");
    if (!printers) return std::unexpected(printers.error());
    app.states().manage(*printers);
    app.states().manage(std::make_shared<generator::GeneratorState>());
    return common::ok();
}

common::Status start_workers(shell::App& app, RuntimeState& runtime, const fs::path&) {
    auto sink = station_sink(app);
    if (auto printers = app.state<printer::PrinterTransportState>()) {
        auto scheduled = printer::durable::start_recovery_worker(printers, sink);
        if (!scheduled) return std::unexpected(scheduled.error());
        if (*scheduled > 0) {
            (void)write_runtime_log(
                runtime, "INFO",
                "scheduled " + std::to_string(*scheduled) + " durable print jobs for recovery");
        }
    }
    auto persisted_state = app.state<persisted::PersistedState>();
    const std::string version(app.config().version);
    // Discovery and the ingress listener are registered once their workers exist. A port
    // another program holds costs the station its pushes or its discovery, not its start:
    // the failure goes to the runtime log and the station goes on.
    auto network_state = std::make_shared<network::NetworkState>();
    if (auto started = network::start_network_worker(
            *network_state, network::NetworkHost{persisted_state, sink, version, {}});
        !started) {
        (void)write_runtime_log(runtime, "ERROR", started.error().text);
    }
    app.states().manage(network_state);
    auto ingress_state = std::make_shared<ingress::IngressState>();
    ingress::IngressContext context;
    context.client_version = version;
    context.persisted = persisted_state;
    context.events = sink;
    context.on_sync = [network_state] { network_state->request_ping(); };
    if (auto started = ingress::start_ingress_worker(*ingress_state, std::move(context));
        !started) {
        (void)write_runtime_log(runtime, "ERROR", started.error().text);
    }
    app.states().manage(ingress_state);

    auto scale_state = app.state<scale::ScaleState>();
    if (persisted_state && scale_state) {
        auto config = persisted::load_scale_config(*persisted_state);
        if (auto started = scale::start_scale_worker(*scale_state, sink, config); !started) {
            (void)write_runtime_log(runtime, "ERROR",
                                    "scale auto-connect failed: " + started.error().text);
        }
    }
    return common::ok();
}

void stop_ingress(shell::App& app) {
    if (auto state = app.state<ingress::IngressState>()) ingress::wake_listener(*state);
}
void stop_telemetry(shell::App&) {}
void stop_network(shell::App& app) {
    if (auto state = app.state<network::NetworkState>()) network::stop_network_worker(*state);
}
void stop_scale(shell::App& app) {
    if (auto state = app.state<scale::ScaleState>())
        scale::disconnect_scale(*state, *station_sink(app));
}
void stop_printers(shell::App& app) {
    if (auto printers = app.state<printer::PrinterTransportState>()) {
        printer::stop_all_workers(*printers);
    }
}

}  // namespace lifecycle::backend
