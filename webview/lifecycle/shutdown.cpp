#include "webview/lifecycle/shutdown.h"

#include "platform/thread/worker.h"
#include "webview/lifecycle/backend.h"
#include "webview/lifecycle/runtime_log.h"

#include <memory>
#include <string>
#include <thread>

namespace lifecycle {

namespace {

// The shutdown thread's handle, kept with the application's plug-ins: the thread itself holds
// only the application, so it is never the one to drop this and never joins itself.
struct ShutdownThread {
    std::jthread thread;
};

}  // namespace

common::Status request_runtime_exit(shell::App& app, std::string_view requester) {
    auto runtime = app.state<RuntimeState>();
    if (!runtime) return common::fail("runtime state is not registered");
    bool expected = false;
    if (!runtime->shutdown_requested.compare_exchange_strong(expected, true)) return common::ok();
    (void)write_runtime_log(*runtime, "INFO",
                            "runtime exit requested by " + std::string(requester));
    auto thread = platform::thread::start_worker(
        "morvenkast-shutdown", [&app](std::stop_token) { shutdown_worker_main(app); });
    if (!thread) {
        runtime->shutdown_requested.store(false);
        return common::fail("failed to start shutdown worker", thread.error());
    }
    app.plugins().manage(std::make_shared<ShutdownThread>(std::move(*thread)));
    return common::ok();
}

void shutdown_worker_main(shell::App& app) {
    auto runtime = app.state<RuntimeState>();
    if (!runtime) return;
    for (auto stage : station::kShutdownOrder) {
        backend::stop_stage(app, stage);
        (void)write_runtime_log(
            *runtime, "INFO",
            "shutdown stage complete: " + std::string(station::stage_name(stage)));
    }
    (void)write_runtime_log(*runtime, "INFO", "runtime shutdown complete");
    app.request_exit(0);
}

void wait_for_shutdown(shell::App& app) {
    if (auto shutdown = app.plugins().state<ShutdownThread>()) {
        if (shutdown->thread.joinable()) shutdown->thread.join();
    }
}

}  // namespace lifecycle
