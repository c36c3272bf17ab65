#include "webview/lifecycle/backend.h"

#include "platform/fs/fs.h"

#include <cstdlib>

// The back-end modules join here as they land; until then their steps keep their place in the
// order and do nothing. Still to join, in order:
//   open_and_register_stores: operational::open_shared_database (SharedDatabase),
//     session::OperatorSessionStore on the data folder, scale::ScaleState,
//     printer::init_transport_state on "client_data.db" (PrinterTransportState), GeneratorState;
//     PersistedState from persisted::resolve_data_dir replaces resolve_data_dir below.
//   apply_pending_rollback: transfer::apply_pending_rollback.
//   start_workers: TelemetryState on the data folder; printer::durable::start_recovery_worker
//     ("scheduled N durable print jobs for recovery" when N > 0); NetworkState +
//     network::start_network_worker; IngressState + ingress::start_ingress_worker; the saved
//     scale configuration + scale::start_scale_worker ("scale auto-connect failed: <error>" at
//     ERROR, tolerated); telemetry::start_telemetry_worker.
//   stop_*: ingress::wake_listener and the ingress thread; telemetry::stop_telemetry; the
//     network worker's stop flag and thread; desktop_disconnect_scale; stopping every printer
//     worker of PrinterTransportState.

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

common::Status open_and_register_stores(shell::App&, const fs::path&) {
    return common::ok();
}

common::Status start_workers(shell::App&, RuntimeState&, const fs::path&) {
    return common::ok();
}

void stop_ingress(shell::App&) {}
void stop_telemetry(shell::App&) {}
void stop_network(shell::App&) {}
void stop_scale(shell::App&) {}
void stop_printers(shell::App&) {}

}  // namespace lifecycle::backend
