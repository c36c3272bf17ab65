// Exchange files and station-data maintenance.

#include "core/persisted/state.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"

#include <filesystem>
#include <system_error>

namespace commands {

namespace {

Reply demo_status(Call& call) {
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    std::error_code ec;
    const bool demo = std::filesystem::exists((*state)->file("demo.flag"), ec);
    return json::OrderedJson{{"isDemo", demo}};
}

}  // namespace

void register_exchange(shell::App& app) {
    add_sync(app, "desktop_demo_status", demo_status);
}

}  // namespace commands
