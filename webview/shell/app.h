#pragma once
// The shell's application object, the handle every command, worker and the shutdown thread
// receive: the managed states, the command table, the event stream to the page and the
// request to end the main loop. It lives from the start of the shell to the end of the
// process and is shared by reference; every part of it is safe to use from any thread.

#include "core/common/result.h"
#include "webview/shell/commands.h"
#include "webview/shell/config.h"
#include "webview/shell/events.h"
#include "webview/shell/main_loop.h"
#include "webview/shell/managed_states.h"
#include "webview/shell/work_grant.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>

namespace shell {

class App {
  public:
    explicit App(MainLoop& loop, const ShellConfig& config = kShellConfig);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const ShellConfig& config() const { return config_; }
    ManagedStates& states() { return states_; }
    // The shell's plug-ins (the updater), kept apart from the states the commands name.
    ManagedStates& plugins() { return plugins_; }
    CommandRegistry& commands() { return commands_; }
    EventHub& events() { return events_; }
    // Which page works the station; its production calls alone run.
    WorkGrant& work() { return work_; }

    template <class T>
    std::shared_ptr<T> state() const {
        return states_.state<T>();
    }

    void emit(const std::string& name, const nlohmann::ordered_json& payload = nullptr) {
        events_.emit(name, payload);
    }

    // Runs the command `name` with `args` on the thread its table entry asks for and answers
    // its result; "Command <name> not found" for a name not in the table. A main-thread
    // command waits for the main loop and fails with "shell is shutting down" once it ended.
    // The arguments are taken over, not copied (a label document may be hundreds of megabytes
    // once parsed), and are released before the answer is handed back. A production call of a
    // page that does not work the station is refused with kWorkedElsewhere, its command not run.
    CommandResult invoke(const std::string& name, nlohmann::json args, const Caller& caller = {});

    // Queues `task` on the main loop; false when the loop has ended.
    bool run_on_main_thread(std::function<void()> task) { return loop_.post(std::move(task)); }

    // Asks the main loop to end with `code`; any thread.
    void request_exit(int code);
    bool exit_requested() const { return exit_requested_.load(); }

  private:
    MainLoop& loop_;
    const ShellConfig& config_;
    ManagedStates states_;
    ManagedStates plugins_;
    CommandRegistry commands_;
    EventHub events_;
    WorkGrant work_;
    std::atomic<bool> exit_requested_{false};
};

}  // namespace shell
