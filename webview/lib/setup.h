#pragma once
// The shell's set-up hook: brings the web-view station's back end to life before the page may
// send its first command. In order: the runtime log ("Webview runtime started"), the data
// folder, a pending backup restore (before anything opens the data files), the data folder
// line, the stores, the registration of the managed states (RuntimeState, UpdaterState, then
// the back end's), and the start of the workers. A failing step stops the set-up with its
// error text; what was already started keeps running.

#include "core/common/result.h"
#include "webview/shell/app.h"

#include <filesystem>

namespace lib {

// "<application data>/<identifier>/logs"; "failed to resolve log directory: <cause>".
common::Result<std::filesystem::path> runtime_log_folder(const shell::ShellConfig& config);

common::Status setup_runtime(shell::App& app);

}  // namespace lib
