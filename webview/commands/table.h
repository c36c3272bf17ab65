#pragma once
// How the command bodies join the shell's command table, and what they share: the two
// ready-made reply objects, the station's event sink and the forwarding of a service's result.
//
// Synchronous commands run on the shell's main thread, one at a time, in the order the calls
// arrive. Asynchronous ones run on the IPC thread that received the call, so device, server
// and generation work never holds the main thread; a body that ends by an exception (a
// library fault) fails the call with its task prefix ("printer status task failed: ")
// followed by the exception's text.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "webview/commands/call.h"
#include "webview/shell/app.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace commands {

// A body answers a Reply, or (a print delivery) a refusal that says what became of the label.
using Body = std::function<shell::CommandResult(Call&)>;

void add_sync(shell::App& app, std::string name, Body body);
void add_async(shell::App& app, std::string name, std::string task_prefix, Body body);

// {"message": <text>, "success": false}: the failure object of the commands whose page reads
// `success` rather than a rejection.
json::OrderedJson error_reply(std::string_view message);
// {"cancelled": true, "message": "Отменено", "success": false}: a file dialog closed without
// a choice.
json::OrderedJson cancelled_reply();

// The station's sink (events to the page, log lines to the runtime log).
std::shared_ptr<common::RuntimeEventSink> station_sink(shell::App& app);

// A service's JSON result as the reply, its error as the rejection.
Reply forward(common::Result<json::Json> result);
// A service's typed result in its JSON form `form(value)`, or its error.
template <class T, class Form>
Reply forward(common::Result<T> result, Form&& form) {
    if (!result) return std::unexpected(result.error());
    return json::OrderedJson(form(*result));
}
// null on success.
Reply forward_status(const common::Status& status);

}  // namespace commands
