#include "webview/shell/app.h"

#include "core/common/spin.h"

#include <chrono>
#include <exception>
#include <future>

namespace shell {

namespace {

constexpr auto kAnswerSpin = std::chrono::microseconds(200);

CommandResult run_handler(const Command& command, const nlohmann::json& args) {
    // A library exception inside a command must not take the IPC thread down with it.
    try {
        return command.handler(args);
    } catch (const std::exception& e) {
        return common::fail(e.what());
    }
}

}  // namespace

App::App(MainLoop& loop, const ShellConfig& config)
    : loop_(loop),
      config_(config),
      work_(kWorkHandOnGrace, kWorkAwayLimit, [this](const nlohmann::ordered_json& payload) {
          events_.emit("work-page-changed", payload);
      }) {}

CommandResult App::invoke(const std::string& name, nlohmann::json args, const Caller& caller) {
    auto command = commands_.find(name);
    if (!command) return common::fail(command_not_found(name));
    // The grant is asked where the command runs, right before it: a page that lost the work
    // while its call waited for the main thread records nothing.
    const auto refused = [this, name, caller](const nlohmann::json& held) {
        return work_.refusal(name, held, caller);
    };
    if (command->thread == CommandThread::worker) {
        if (auto refusal = refused(args)) return common::fail(std::move(*refusal));
        return run_handler(*command, args);
    }

    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto answer = promise->get_future();
    auto held = std::make_shared<nlohmann::json>(std::move(args));
    bool queued = loop_.post([promise, command = std::move(*command), held, refused]() mutable {
        auto refusal = refused(*held);
        auto result = refusal ? CommandResult(common::fail(std::move(*refusal)))
                              : run_handler(command, *held);
        // Let go on the main thread before the caller goes on, so what the caller gives back
        // after the call includes it.
        held.reset();
        promise->set_value(std::move(result));
    });
    held.reset();
    if (!queued) return common::fail("shell is shutting down");
    // Most commands answer within a fraction of a millisecond: look for the answer without
    // sleeping first, so the reply does not also wait for this thread to be woken.
    common::spin_until(kAnswerSpin, [&] {
        return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // A loop that ends with the task still queued never runs it: stop waiting then.
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (loop_.ended()) return common::fail("shell is shutting down");
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The loop ended with the task still queued and dropped it.
        return common::fail("shell is shutting down");
    }
}

void App::request_exit(int code) {
    exit_requested_.store(true);
    loop_.quit(code);
}

}  // namespace shell
