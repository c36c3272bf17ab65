// The front end's housekeeping: quitting, the log folder, the channel contract, the version.

#include "core/telemetry/events.h"
#include "core/telemetry/state.h"
#include "platform/process/process.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/lifecycle/shutdown.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace commands {

namespace {

namespace fs = std::filesystem;

// The program that shows a folder to the operator (the desktop's file manager). Tests point
// MORVENKAST_OPEN_FOLDER_PROGRAM at a harmless program instead.
fs::path folder_opener() {
    if (const char* program = std::getenv("MORVENKAST_OPEN_FOLDER_PROGRAM"); program && *program) {
        return program;
    }
    return "/usr/bin/xdg-open";
}

// The first `limit` characters of a UTF-8 text, kept as they are (line breaks included).
std::string first_characters(const std::string& text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_character && count++ == limit) return text.substr(0, i);
    }
    return text;
}

std::string string_member(const std::optional<json::Json>& payload, const char* key,
                          std::string fallback) {
    if (!payload || !payload->is_object()) return fallback;
    auto it = payload->find(key);
    return it != payload->end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The front end's log lines: into the runtime log whole, into telemetry with their level.
Reply log(Call& call) {
    auto runtime = call.state<lifecycle::RuntimeState>("state");
    if (!runtime) return std::unexpected(runtime.error());
    auto telemetry_state = call.state<telemetry::TelemetryState>("telemetry");
    if (!telemetry_state) return std::unexpected(telemetry_state.error());
    auto payload = call.optional_value();
    if (!payload) return std::unexpected(payload.error());

    const std::string level = string_member(*payload, "level", "INFO");
    const std::string event = string_member(*payload, "event", "renderer_log");
    const std::string detail =
        first_characters(string_member(*payload, "message", "renderer log event"), 2000);
    std::string line = "renderer log event";
    if (*payload) {
        line = (*payload)->is_object() ? string_member(*payload, "message", (*payload)->dump())
                                       : (*payload)->dump();
    }
    if (auto w = lifecycle::write_runtime_log(**runtime, "RENDERER", line); !w) {
        return std::unexpected(w.error());
    }
    return forward_status(telemetry::record_telemetry_event(**telemetry_state, level, "renderer",
                                                            event, {{"message", detail}}));
}

Reply quit_app(Call& call) {
    auto runtime = call.state<lifecycle::RuntimeState>("state");
    if (!runtime) return std::unexpected(runtime.error());
    return forward_status(lifecycle::request_runtime_exit(call.app(), "renderer"));
}

Reply open_logs_folder(Call& call) {
    auto runtime = call.state<lifecycle::RuntimeState>("state");
    if (!runtime) return std::unexpected(runtime.error());
    const fs::path folder = (*runtime)->log_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return common::fail("failed to create log directory " + folder.string() + ": " +
                            ec.message());
    }
    if (auto w = lifecycle::write_runtime_log(**runtime, "INFO", "opening runtime log directory");
        !w) {
        return std::unexpected(w.error());
    }
    platform::process::SpawnOptions options;
    options.args = {folder.string()};
    options.detached = true;
    if (auto child = platform::process::spawn(folder_opener(), options); !child) {
        return common::fail("failed to open log directory " + folder.string() + ": " +
                            child.error().text);
    }
    return json::OrderedJson(folder.string());
}

Reply contract_summary(Call&) {
    static const char* const kChannels[] = {"updater:get-version",
                                            "updater:check",
                                            "updater:download",
                                            "updater:install",
                                            "updater:install-offline",
                                            "updater:list-backups",
                                            "updater:rollback",
                                            "updater:refresh-server-version",
                                            "import-identity-file",
                                            "offline-import",
                                            "offline-export",
                                            "import-print-job-file",
                                            "usb-export",
                                            "usb-import",
                                            "seed-demo-data",
                                            "exit-demo",
                                            "reset-database",
                                            "open-logs-folder",
                                            "log-to-main",
                                            "quit-app",
                                            "get-scale-config",
                                            "save-scale-config",
                                            "connect-scale",
                                            "disconnect-scale",
                                            "get-scale-status",
                                            "get-serial-ports",
                                            "get-protocols",
                                            "get-numbering-config",
                                            "save-numbering-config",
                                            "get-printer-config",
                                            "save-printer-config",
                                            "get-identity",
                                            "get-next-sequence",
                                            "sync-data",
                                            "get-server-status",
                                            "set-app-mode",
                                            "renderer-ready",
                                            "get-station-info",
                                            "get-products",
                                            "get-fixed-weight-products",
                                            "get-containers",
                                            "get-label",
                                            "get-all-labels",
                                            "get-barcode-template",
                                            "get-printers",
                                            "get-print-jobs",
                                            "update-print-job-progress",
                                            "complete-print-job",
                                            "delete-print-job",
                                            "record-pack",
                                            "record-and-print",
                                            "detect-printer-capabilities",
                                            "test-print",
                                            "printer:warmup",
                                            "printer:warmup-bg",
                                            "demo:status",
                                            "close-box",
                                            "get-latest-counters",
                                            "get-open-pallet-content",
                                            "get-pallet-render-data",
                                            "close-pallet",
                                            "delete-pack",
                                            "delete-box",
                                            "operators:list",
                                            "session:get",
                                            "session:set",
                                            "session:logout",
                                            "get-last-pack-label",
                                            "repeat-stored-label",
                                            "print-label"};
    json::OrderedJson summary;
    summary["runtime"] = "webview";
    summary["invokeChannels"] = 61;
    summary["sendChannels"] = 11;
    summary["eventChannels"] = 20;
    summary["migratedCommands"] = json::OrderedJson::array();
    for (const char* channel : kChannels) summary["migratedCommands"].push_back(channel);
    return summary;
}

}  // namespace

void register_application(shell::App& app) {
    add_sync(app, "desktop_log", log);
    add_sync(app, "desktop_quit_app", quit_app);
    add_sync(app, "desktop_open_logs_folder", open_logs_folder);
    add_sync(app, "desktop_contract_summary", contract_summary);
    add_sync(app, "desktop_get_version", [](Call& call) -> Reply {
        return json::OrderedJson(std::string(call.app().config().version));
    });
}

}  // namespace commands
