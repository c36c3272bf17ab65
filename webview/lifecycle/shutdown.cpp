#include "webview/lifecycle/shutdown.h"

#include "platform/thread/thread_name.h"
#include "webview/lifecycle/backend.h"
#include "webview/lifecycle/runtime_log.h"

#include <exception>
#include <string>
#include <thread>

namespace lifecycle {

common::Status request_runtime_exit(shell::App& app, std::string_view requester) {
    auto runtime = app.state<RuntimeState>();
    if (!runtime) return common::fail("runtime state is not registered");
    bool expected = false;
    if (!runtime->shutdown_requested.compare_exchange_strong(expected, true)) return common::ok();
    (void)write_runtime_log(*runtime, "INFO",
                            "runtime exit requested by " + std::string(requester));
    try {
        std::jthread([&app] {
            platform::thread::set_current_name("morvenkast-shutdown");
            shutdown_worker_main(app);
        }).detach();
    } catch (const std::exception& e) {
        runtime->shutdown_requested.store(false);
        return common::fail("failed to start shutdown worker", e.what());
    }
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

}  // namespace lifecycle
