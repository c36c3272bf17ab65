#pragma once
// The web-view station as a host of the shared station back end (core/station): the set-up
// opens one Station, registers its states with the shell so commands find them by type, and
// starts its workers; the shutdown thread stops them stage by stage. The order of both lives
// in the Station; this file only says how the shell sees it.
//
// Threads: the opening and starting run on the shell's main thread during set-up; the stop
// stages run on the "morvenkast-shutdown" thread, each waiting for its worker to end.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/station/station.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/shell/app.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace lifecycle::backend {

// The station the set-up opened, or null before it has.
std::shared_ptr<station::Station> station_of(shell::App& app);

// The event sink the core modules report through: events go to the page, log lines to the
// runtime log, and warning and error lines also become telemetry events. Null before the
// set-up has opened the station.
std::shared_ptr<common::RuntimeEventSink> core_sink(shell::App& app);

// Opens the station on `data_dir` and registers its stores (after RuntimeState and
// UpdaterState) in the order the commands expect: persisted settings, database, session,
// scale, printers, generator.
common::Status open_and_register_stores(shell::App& app, const std::filesystem::path& data_dir);

// Starts the station's workers (Station::start_workers, logging to the runtime log) and
// registers the worker states: telemetry, network, ingress.
common::Status start_workers(shell::App& app, RuntimeState& runtime);

// One stop stage of the shutdown; waits for its worker's thread to end and reports nothing (a
// stage that fails is logged by its module; the shutdown goes on). Without a station there is
// nothing to stop.
void stop_stage(shell::App& app, station::Stage stage);

}  // namespace lifecycle::backend
