#pragma once
// Runs the web-view shell on the main thread until it ends, and ends the process with the
// shell's exit code. The shell: the set-up hook, the command table, the loopback server with
// the station's page and IPC, and either the window (a WindowHost) or, headless
// (MORVENKAST_WEBVIEW_HEADLESS=1 or no window toolkit in this build), the line
// "webview shell listening on http://127.0.0.1:<port>/" on standard output once it is ready.
// MORVENKAST_IPC_PORT fixes the port; MORVENKAST_IPC_TOKEN fixes the IPC token (tests only).
// Closing the window, SIGTERM and SIGINT all start the orderly shutdown.
// A failed set-up prints "Failed to setup app: <error>" and exits with code 1.

#include "webview/shell/assets.h"
#include "webview/shell/window_host.h"

namespace lib {

inline constexpr int kExitSetupFailed = 1;

// The station's embedded front end.
shell::AssetLookup station_assets();

// `window`: the toolkit's host, or empty when this build has no window.
[[noreturn]] void run_shell(const shell::WindowHostFactory& window);

}  // namespace lib
