/*
 * Fills the shell's command table in one call, by running the registrations of the command groups
 * in turn on the same app.
 */
#include "webview/commands/commands.h"

namespace commands {

void register_commands(shell::App& app) {
    register_production(app);
    register_catalogue(app);
    register_session(app);
    register_scale(app);
    register_generation(app);
    register_printer(app);
    register_delivery(app);
    register_exchange(app);
    register_network(app);
    register_updates(app);
    register_application(app);
    register_work(app);
}

}  // namespace commands
