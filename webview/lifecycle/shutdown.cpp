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
    struct Stage {
        const char* name;
        void (*stop)(shell::App&);
    };
    static constexpr Stage kStages[] = {
        {"ingress", backend::stop_ingress},   {"telemetry", backend::stop_telemetry},
        {"network", backend::stop_network},   {"scale", backend::stop_scale},
        {"printers", backend::stop_printers},
    };
    for (const auto& stage : kStages) {
        stage.stop(app);
        (void)write_runtime_log(*runtime, "INFO",
                                std::string("shutdown stage complete: ") + stage.name);
    }
    (void)write_runtime_log(*runtime, "INFO", "runtime shutdown complete");
    app.request_exit(0);
}

}  // namespace lifecycle
