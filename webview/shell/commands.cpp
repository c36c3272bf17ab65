#include "webview/shell/commands.h"

namespace shell {

void CommandRegistry::add(std::string name, CommandHandler handler, CommandThread thread) {
    std::lock_guard lock(commands_mutex_);
    commands_[std::move(name)] = Command{std::move(handler), thread};
}

std::optional<Command> CommandRegistry::find(const std::string& name) const {
    std::lock_guard lock(commands_mutex_);
    auto it = commands_.find(name);
    if (it == commands_.end()) return std::nullopt;
    return it->second;
}

std::string command_not_found(const std::string& name) {
    return "Command " + name + " not found";
}

}  // namespace shell
