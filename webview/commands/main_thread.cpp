#include "webview/commands/main_thread.h"

#include "webview/commands/table.h"
#include "webview/lifecycle/runtime_log.h"

#include <chrono>
#include <future>
#include <memory>

namespace commands {

std::function<bool()> stopping_of(shell::App& app) {
    return [&app] {
        auto runtime = app.state<lifecycle::RuntimeState>();
        return app.exit_requested() || (runtime && runtime->shutdown_requested.load());
    };
}

Reply on_main_thread(shell::App& app, std::function<Reply(shell::App&)> task) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    if (!app.run_on_main_thread(
            [&app, promise, task = std::move(task)] { promise->set_value(task(app)); })) {
        return error_reply(kStationStopping);
    }
    // Only an exit ends the wait: the loop then drops what is still queued, and a task that
    // runs is run to its end before the loop ends.
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (app.exit_requested()) return error_reply(kStationStopping);
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The loop ended with the task still queued and dropped it.
        return error_reply(kStationStopping);
    }
}

}  // namespace commands
