/*
 * Keeps handlers by name under a mutex, and sorts a call's body into the object, string or binary
 * value its handler receives.
 */
#include "webview/shell/commands.h"

#include "core/json/strict.h"

namespace shell {

void CommandRegistry::add(std::string name, CommandHandler handler, CommandThread thread) {
    std::lock_guard lock(commands_mutex_);
    commands_[std::move(name)] = Command{std::move(handler), thread};
}

std::optional<Command> CommandRegistry::find(const std::string& name) const {
    std::lock_guard lock(commands_mutex_);
    auto it = commands_.find(name);
    if (it == commands_.end()) return std::nullopt;
    // Returns a copy, so the caller can run the handler without the mutex and a later add() leaves
    // it unchanged.
    return it->second;
}

nlohmann::json ipc_arguments(std::string_view body) {
    if (body.empty()) return nlohmann::json::object();
    auto parsed = json::parse(body);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    if (!parsed && nlohmann::json::accept(body)) return parsed.error().text;
    // `[1]` parses but is no object, so it arrives here as three bytes.
    return nlohmann::json::binary(
        nlohmann::json::binary_t::container_type(body.begin(), body.end()));
}

std::string command_not_found(const std::string& name) {
    return "Command " + name + " not found";
}

}  // namespace shell
