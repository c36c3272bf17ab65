#pragma once
// The web-view station's calls into the back-end modules, in one place: opening the stores at
// set-up, starting the long-lived workers, and the five stop stages of the shutdown. Set-up
// and shutdown fix the order; this file says what each step does with each module.
//
// Threads: the opening and starting run on the shell's main thread during set-up; the stop
// stages run on the "morvenkast-shutdown" thread, each waiting for its worker to end.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/shell/app.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lifecycle::backend {

// The data folder: MORVENKAST_DATA_DIR when set and not empty, else "morvenkast-desktop" in
// the per-user application-data folder. Creates nothing. Fails with "APPDATA is not available;
// legacy Morvenkast data path is unknown" when neither gives a folder.
common::Result<std::filesystem::path> resolve_data_dir();

// The event sink the core modules report through: events go to the page, log lines to the
// runtime log, and warning and error lines also become telemetry events.
std::shared_ptr<common::RuntimeEventSink> core_sink(shell::App& app);

// Restores a backup whose restore was asked for while the station last ran, before anything
// opens the data files; answers the restored backup's id, or nothing when none was asked for.
common::Result<std::optional<std::string>> apply_pending_rollback(
    const std::filesystem::path& data_dir);

// Opens the database, the operator session store, the scale state and the printer transport
// state on `data_dir` and registers them (after RuntimeState and UpdaterState) in the order
// the commands expect: persisted settings, database, session, scale, printers, generator.
common::Status open_and_register_stores(shell::App& app, const std::filesystem::path& data_dir);

// Creates the worker states and starts the workers: telemetry state, durable print recovery,
// network and discovery, ingress listener, scale (a failure is logged and tolerated),
// telemetry worker last.
common::Status start_workers(shell::App& app, RuntimeState& runtime,
                             const std::filesystem::path& data_dir);

// The stop stages of the shutdown; each waits for its worker's thread to end and reports
// nothing (a stage that fails is logged by its module; the shutdown goes on).
void stop_ingress(shell::App& app);
void stop_telemetry(shell::App& app);
void stop_network(shell::App& app);
void stop_scale(shell::App& app);
void stop_printers(shell::App& app);

}  // namespace lifecycle::backend
