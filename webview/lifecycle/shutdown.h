#pragma once
// The orderly end of the web-view station. A quit request (the front end's exit entry, closing
// the window, SIGTERM or SIGINT) starts one thread "morvenkast-shutdown" that stops the
// workers one subsystem at a time - ingress, telemetry, network, scale, printers - writing
// "shutdown stage complete: <stage>" to the runtime log after each, then "runtime shutdown
// complete", and then asks the shell to end with exit code 0. The shell and its commands keep
// working while the stages run. There is no way back once the thread has started.

#include "core/common/result.h"
#include "webview/shell/app.h"

#include <string_view>

namespace lifecycle {

// Starts the shutdown thread unless a quit request came before (then it answers success and
// does nothing). Writes "runtime exit requested by <requester>" at INFO. Fails with "failed to
// start shutdown worker: <cause>" (the request can then be repeated) or when the set-up has
// not registered RuntimeState.
common::Status request_runtime_exit(shell::App& app, std::string_view requester = "renderer");

// The body of the shutdown thread.
void shutdown_worker_main(shell::App& app);

// Waits for a started shutdown thread to end (it ends right after asking the shell to exit);
// returns at once when none was started. Called on the main thread once its loop has ended.
void wait_for_shutdown(shell::App& app);

}  // namespace lifecycle
