#pragma once
// What a command that runs off the main thread (a read from a stick, which may be slow or never
// answer) needs to finish on it: the station's data commands run there one at a time, so an
// import lands between two of them, never beside one. And when such a command is to give up:
// once the program is ending.

#include "webview/commands/call.h"
#include "webview/shell/app.h"

#include <functional>
#include <string_view>

namespace commands {

// "the station is stopping": the reply of a command the program's end cut short.
inline constexpr std::string_view kStationStopping = "the station is stopping";

// True once the program is to end (its exit asked, or the shutdown begun).
std::function<bool()> stopping_of(shell::App& app);

// Runs `task` on the main thread and answers its reply. A program that ends before the task
// has run answers the failure object with kStationStopping; the task may then still be queued,
// so it must own what it uses (the application handle outlives the main loop).
Reply on_main_thread(shell::App& app, std::function<Reply(shell::App&)> task);

}  // namespace commands
