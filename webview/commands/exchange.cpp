// Exchange files and station-data maintenance. These commands answer their own failures with
// the failure object ({message, success: false}); the page reads `success`.

#include "core/operational/reset.h"
#include "core/persisted/state.h"
#include "core/printer/transport_state.h"
#include "core/transfer/demo.h"
#include "webview/commands/commands.h"
#include "webview/commands/maintenance_guard.h"
#include "webview/commands/table.h"

#include <filesystem>
#include <system_error>

namespace commands {

namespace {

using operational::SharedDatabase;
using persisted::PersistedState;

// The printer workers must not deliver jobs of the durable queue while the reset empties it.
operational::StopPrintDelivery stop_delivery(shell::App& app) {
    return [&app]() -> common::Status {
        if (auto printers = app.state<printer::PrinterTransportState>()) {
            printer::stop_all_workers(*printers);
        }
        return common::ok();
    };
}

// Empties the database, then runs `then`; all of it or nothing. Answers the reply of `then`
// (after "data-updated") or the failure object.
Reply reset_then(Call& call,
                 const std::function<common::Result<json::Json>(const PersistedState&)>& then) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto done = all_or_nothing(**db, **state, [&]() -> common::Result<json::Json> {
        if (auto reset = operational::reset_operational_data(**db, stop_delivery(call.app()));
            !reset) {
            return std::unexpected(reset.error());
        }
        return then(**state);
    });
    if (!done) return error_reply(done.error().text);
    call.app().emit("data-updated");
    return json::OrderedJson(std::move(*done));
}

Reply seed_demo_data(Call& call) {
    const std::string version(call.app().config().version);
    return reset_then(call, [&](const PersistedState& state) {
        return transfer::seed_demo_data(state, version);
    });
}

Reply exit_demo(Call& call) {
    const std::string version(call.app().config().version);
    return reset_then(call, [&](const PersistedState& state) {
        return transfer::exit_demo_mode(state, version);
    });
}

Reply demo_status(Call& call) {
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    std::error_code ec;
    const bool demo = std::filesystem::exists((*state)->file("demo.flag"), ec);
    return json::OrderedJson{{"isDemo", demo}};
}

}  // namespace

void register_exchange(shell::App& app) {
    add_sync(app, "desktop_seed_demo_data", seed_demo_data);
    add_sync(app, "desktop_exit_demo", exit_demo);
    add_sync(app, "desktop_demo_status", demo_status);
}

}  // namespace commands
