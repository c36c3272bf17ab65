// The background workers as the page sees them: server status, discovery mode, the ingress
// listener, and the connection test of the station settings.

#include "webview/commands/network_commands.h"
#include "core/ingress/ingress.h"
#include "core/network/network.h"
#include "core/network/server_api.h"
#include "core/persisted/identity.h"
#include "core/persisted/state.h"
#include "core/telemetry/state.h"
#include "core/telemetry/summaries.h"
#include "core/telemetry/worker.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"

namespace commands {

std::optional<std::string> station_uuid(const persisted::PersistedState& state) {
    auto identity = persisted::load_identity(state);
    if (!identity || !identity->is_object()) return std::nullopt;
    auto uuid = identity->find("station_uuid");
    if (uuid == identity->end() || !uuid->is_string()) return std::nullopt;
    return uuid->get<std::string>();
}

namespace {

using network::NetworkState;

std::string status_text(const NetworkState& state) {
    return network::server_status(state) ? "disconnected" : "connected";
}

Reply network_summary(Call& call) {
    auto state = call.state<NetworkState>("network");
    if (!state) return std::unexpected(state.error());
    return telemetry::serialize_network_summary(network::network_summary(**state));
}

Reply ingress_summary(Call& call) {
    auto state = call.state<ingress::IngressState>("ingress");
    if (!state) return std::unexpected(state.error());
    return telemetry::serialize_ingress_summary(ingress::ingress_summary(**state));
}

Reply telemetry_summary(Call& call) {
    auto state = call.state<telemetry::TelemetryState>("telemetry");
    if (!state) return std::unexpected(state.error());
    return telemetry::serialize_summary(telemetry::telemetry_summary(**state));
}

Reply telemetry_flush(Call& call) {
    auto state = call.state<telemetry::TelemetryState>("telemetry");
    if (!state) return std::unexpected(state.error());
    if (auto cycle = telemetry::run_telemetry_cycle(**state, "manual"); !cycle) {
        return std::unexpected(cycle.error());
    }
    return telemetry::serialize_summary(telemetry::telemetry_summary(**state));
}

Reply renderer_ready(Call& call) {
    auto state = call.state<NetworkState>("network");
    if (!state) return std::unexpected(state.error());
    return forward_status(
        network::publish_server_status(*station_sink(call.app()), network::server_status(**state)));
}

Reply set_app_mode(Call& call) {
    auto state = call.state<NetworkState>("network");
    if (!state) return std::unexpected(state.error());
    auto mode = call.string();
    if (!mode) return std::unexpected(mode.error());
    return forward_status(network::set_discovery_mode(**state, *mode));
}

Reply server_status(Call& call) {
    auto state = call.state<NetworkState>("network");
    if (!state) return std::unexpected(state.error());
    return json::OrderedJson(status_text(**state));
}

// Only whether the server at the typed address answers as online; nothing is stored.
Reply sync_data(Call& call) {
    auto state = call.state<NetworkState>("network");
    if (!state) return std::unexpected(state.error());
    auto settings = call.state<persisted::PersistedState>("persisted");
    if (!settings) return std::unexpected(settings.error());
    auto address = call.string();
    if (!address) return std::unexpected(address.error());
    auto ping = network::ping_server((*state)->http_client(), *address, station_uuid(**settings),
                                     call.app().config().version);
    return json::OrderedJson(ping.connected);
}

}  // namespace

void register_network(shell::App& app) {
    add_sync(app, "desktop_network_summary", network_summary);
    add_sync(app, "desktop_ingress_summary", ingress_summary);
    add_sync(app, "desktop_renderer_ready", renderer_ready);
    add_sync(app, "desktop_set_app_mode", set_app_mode);
    add_sync(app, "desktop_get_server_status", server_status);
    add_async(app, "desktop_sync_data", "server ping task failed: ", sync_data);
    add_sync(app, "desktop_telemetry_summary", telemetry_summary);
    add_async(app, "desktop_telemetry_flush", "telemetry flush task failed: ", telemetry_flush);
}

}  // namespace commands
