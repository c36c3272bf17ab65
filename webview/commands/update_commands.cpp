// The station's own updates: the check against the release feed judged by the station
// server's version, the download, and the refresh of that server version.

#include "core/network/network.h"
#include "core/network/server_api.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "webview/commands/commands.h"
#include "webview/commands/network_commands.h"
#include "webview/commands/table.h"
#include "webview/lifecycle/updater.h"
#include "webview/lifecycle/updater_state.h"

namespace commands {

namespace {

using lifecycle::UpdaterState;

common::Result<std::shared_ptr<lifecycle::Updater>> updater_of(shell::App& app) {
    if (auto updater = app.plugins().state<lifecycle::Updater>()) return updater;
    return common::fail("failed to initialize updater: the updater plug-in is not set up");
}

Reply updater_check(Call& call) {
    auto state = call.state<UpdaterState>("updater");
    if (!state) return std::unexpected(state.error());
    auto updater = updater_of(call.app());
    if (!updater) return std::unexpected(updater.error());
    auto found = (*updater)->check(call.app().config().version);
    if (!found) return common::fail("failed to check for updates", found.error());
    if (!*found) {
        lifecycle::clear_pending_update(**state);
        call.app().emit("updater:no-update");
        return json::OrderedJson{{"available", false}};
    }
    lifecycle::PendingUpdate release = std::move(**found);
    release.package.reset();
    const auto verdict =
        network::check_server_compatibility(release.version, (*state)->server_version());

    json::OrderedJson event;
    event["version"] = release.version;
    event["releaseNotes"] =
        release.notes ? json::OrderedJson(*release.notes) : json::OrderedJson(nullptr);
    event["compatible"] = verdict.compatible;
    event["compatibilityReason"] =
        verdict.message ? json::OrderedJson(*verdict.message) : json::OrderedJson(nullptr);

    json::OrderedJson reply;
    reply["available"] = true;
    reply["version"] = release.version;
    if (release.notes) reply["releaseNotes"] = *release.notes;
    reply["compatible"] = verdict.compatible;
    if (verdict.message) reply["compatibilityReason"] = *verdict.message;

    (*state)->put_pending(std::move(release));
    call.app().emit("updater:update-available", json::Json(event));
    return reply;
}

Reply updater_download(Call& call) {
    auto state = call.state<UpdaterState>("updater");
    if (!state) return std::unexpected(state.error());
    auto updater = updater_of(call.app());
    if (!updater) return std::unexpected(updater.error());
    return forward(lifecycle::run_updater_download(call.app(), **state, **updater));
}

Reply refresh_server_version(Call& call) {
    auto network_state = call.state<network::NetworkState>("network");
    if (!network_state) return std::unexpected(network_state.error());
    auto settings = call.state<persisted::PersistedState>("persisted");
    if (!settings) return std::unexpected(settings.error());
    auto state = call.state<UpdaterState>("updater");
    if (!state) return std::unexpected(state.error());

    const json::Json printer_settings = persisted::load_printer_config(**settings);
    auto ip = printer_settings.find("serverIp");
    const std::string address =
        ip != printer_settings.end() && ip->is_string() ? ip->get<std::string>() : "";
    auto ping = network::ping_server((*network_state)->http_client(), address,
                                     station_uuid(**settings), call.app().config().version);
    (*state)->set_server_version(ping.server_version);
    json::OrderedJson reply;
    reply["success"] = true;
    reply["online"] = ping.connected;
    reply["serverVersion"] =
        ping.server_version ? json::OrderedJson(*ping.server_version) : json::OrderedJson(nullptr);
    return reply;
}

}  // namespace

void register_updates(shell::App& app) {
    add_async(app, "desktop_updater_check", "update check task failed: ", updater_check);
    add_async(app, "desktop_updater_download", "update download task failed: ", updater_download);
    add_async(app, "desktop_updater_refresh_server_version",
              "server-version refresh task failed: ", refresh_server_version);
}

}  // namespace commands
