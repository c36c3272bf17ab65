#pragma once
// The desktop command layer of the web-view station: every "desktop_" command the web front
// end calls, registered in the shell's command table. A command takes its arguments (the call's
// "payload", the application handle, the shell-managed states) in its declared order, calls
// the station's services and answers JSON, or rejects the call with the message text; the
// exchange-file, demonstration, reset, offline-install and rollback commands answer their own
// failures with the failure object instead (see table.h). Events go to the page over the
// shell's event stream.
//
// Call register_commands once, after the set-up has registered the managed states and before
// the page can send its first command; it replaces any command of the same name.

#include "webview/shell/app.h"

namespace commands {

void register_commands(shell::App& app);

// One group each; register_commands calls them all.
void register_production(shell::App& app);   // packs, boxes, pallets, counters, numbering
void register_catalogue(shell::App& app);    // catalogue reads and print tasks
void register_session(shell::App& app);      // operator log-in and log-out
void register_scale(shell::App& app);        // scale settings, worker and ports
void register_generation(shell::App& app);   // print route, generation plan and streams
void register_printer(shell::App& app);      // printer settings, status, warm-up, summaries
void register_delivery(shell::App& app);     // print sends and the durable print queue
void register_exchange(shell::App& app);     // exchange files, reset, demonstration data
void register_network(shell::App& app);      // server status, discovery, ingress, ping
void register_updates(shell::App& app);      // update check, download, server version
void register_application(shell::App& app);  // quit, log folder, contract, version
void register_work(shell::App& app);         // the working page and the production commands

}  // namespace commands
