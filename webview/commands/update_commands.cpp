// The station's own updates: the check against the release feed judged by the station
// server's version, the download and the install, and the refresh of that server version.

#include "core/network/network.h"
#include "core/network/server_api.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "core/transfer/backup.h"
#include "core/transfer/offline_installer.h"
#include "core/transfer/rollback.h"
#include "platform/thread/thread_name.h"
#include "webview/commands/commands.h"
#include "webview/commands/file_choice.h"
#include "webview/commands/network_commands.h"
#include "webview/commands/table.h"
#include "webview/commands/transfer_replies.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/lifecycle/updater.h"
#include "webview/lifecycle/updater_state.h"

#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>

namespace commands {

namespace {

using lifecycle::UpdaterState;

constexpr std::string_view kOfflineInstallRunning = "Установщик уже проверяется";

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

// The installer replaces the program, so the program ends shortly after starting it; the
// delay lets the reply reach the page first.
void exit_after_install(shell::App& app) {
    std::jthread([&app] {
        platform::thread::set_current_name("morvenkast-exit");
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        app.request_exit(0);
    }).detach();
}

Reply updater_install(Call& call) {
    auto state = call.state<UpdaterState>("updater");
    if (!state) return std::unexpected(state.error());
    auto settings = call.state<persisted::PersistedState>("persisted");
    if (!settings) return std::unexpected(settings.error());
    auto updater = updater_of(call.app());
    if (!updater) return std::unexpected(updater.error());
    auto& app = call.app();
    return forward(lifecycle::run_updater_install(app, **state, **updater, (*settings)->data_dir(),
                                                  [&app] { exit_after_install(app); }));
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

// Off the main thread: the installer and its signature come from a stick, whose reads may be
// slow or never end, and every other page command must still be answered meanwhile. Only one
// check at a time: two would each back up the data folder and start an installer.
Reply install_offline(Call& call) {
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto updater_state = call.state<UpdaterState>("updater");
    if (!updater_state) return std::unexpected(updater_state.error());
    auto payload = call.optional_value();
    if (!payload) return std::unexpected(payload.error());
    std::unique_lock one_at_a_time((*updater_state)->offline_install_mutex(), std::try_to_lock);
    if (!one_at_a_time.owns_lock()) return error_reply(kOfflineInstallRunning);
    const auto chosen = choose_file_from_worker(call.app(), *payload,
                                                {shell::FileDialogRequest::Kind::open,
                                                 "Выберите установщик Morvenkast",
                                                 {},
                                                 "Morvenkast Installer",
                                                 {"exe", "msi"}});
    if (auto refused = unchosen_reply(chosen)) return *refused;
    transfer::OfflineInstall request;
    request.data_dir = (*state)->data_dir();
    request.installer = chosen.path;
    request.version = call.app().config().version;
    // The key the online road verifies with: an installer from a stick is trusted no more.
    if (auto updater = updater_of(call.app())) request.public_key = (*updater)->config().public_key;
    request.exit_program = [&app = call.app()](int code) { app.request_exit(code); };
    request.stopping = [&app = call.app()] {
        auto runtime = app.state<lifecycle::RuntimeState>();
        return app.exit_requested() || (runtime && runtime->shutdown_requested.load());
    };
    auto started = transfer::install_offline_package(request);
    if (!started) return error_reply(started.error().text);
    return json::OrderedJson(installer_started_json(*started));
}

Reply list_backups(Call& call) {
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto backups = transfer::list_backups((*state)->data_dir());
    if (!backups) return std::unexpected(backups.error());
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& backup : *backups) list.push_back(backup_json(backup));
    return list;
}

Reply rollback(Call& call) {
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto id = call.string();
    if (!id) return std::unexpected(id.error());
    auto prepared = transfer::request_rollback((*state)->data_dir(), *id);
    if (!prepared) return error_reply(prepared.error().text);
    return json::OrderedJson(rollback_prepared_json(*id));
}

}  // namespace

void register_updates(shell::App& app) {
    add_async(app, "desktop_updater_check", "update check task failed: ", updater_check);
    add_async(app, "desktop_updater_download", "update download task failed: ", updater_download);
    add_async(app, "desktop_updater_install", "update install task failed: ", updater_install);
    add_async(app, "desktop_updater_refresh_server_version",
              "server-version refresh task failed: ", refresh_server_version);
    add_async(app, "desktop_updater_install_offline",
              "offline install task failed: ", install_offline);
    add_sync(app, "desktop_updater_list_backups", list_backups);
    add_sync(app, "desktop_updater_rollback", rollback);
}

}  // namespace commands
