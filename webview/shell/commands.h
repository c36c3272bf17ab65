#pragma once
// The command table of the shell: every IPC call from the page names one command and carries
// one JSON argument object; the handler answers JSON or an error text, which the shell sends
// back in its reply envelope. Commands marked main_thread run one at a time on the shell's
// main loop (they may touch the window and need no locking among themselves); worker commands
// run on the HTTP thread that received them, for device, server and update work that blocks.
// The table is filled before the server starts and only read afterwards.

#include "core/common/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace shell {

using CommandHandler = std::function<common::Result<nlohmann::json>(const nlohmann::json& args)>;

enum class CommandThread { main_thread, worker };

struct Command {
    CommandHandler handler;
    CommandThread thread = CommandThread::main_thread;
};

class CommandRegistry {
  public:
    // Adds or replaces the command `name`.
    void add(std::string name, CommandHandler handler,
             CommandThread thread = CommandThread::main_thread);
    std::optional<Command> find(const std::string& name) const;

  private:
    mutable std::mutex commands_mutex_;
    std::map<std::string, Command, std::less<>> commands_;
};

// "Command <name> not found": the shell's own answer to a name that is not in the table.
std::string command_not_found(const std::string& name);

}  // namespace shell
