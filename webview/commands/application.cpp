// The front end's housekeeping: quitting, the log folder, the channel contract, the version.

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
                                            "print-label"};
    json::OrderedJson summary;
    summary["runtime"] = "webview";
    summary["invokeChannels"] = 58;
    summary["sendChannels"] = 11;
    summary["eventChannels"] = 19;
    summary["migratedCommands"] = json::OrderedJson::array();
    for (const char* channel : kChannels) summary["migratedCommands"].push_back(channel);
    return summary;
}

}  // namespace

void register_application(shell::App& app) {
    add_sync(app, "desktop_quit_app", quit_app);
    add_sync(app, "desktop_open_logs_folder", open_logs_folder);
    add_sync(app, "desktop_contract_summary", contract_summary);
    add_sync(app, "desktop_get_version", [](Call& call) -> Reply {
        return json::OrderedJson(std::string(call.app().config().version));
    });
}

}  // namespace commands
