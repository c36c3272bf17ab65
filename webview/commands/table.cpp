/*
 * Wraps command bodies for the shell's command table and builds the replies they share. Both
 * registrations store a lambda that makes a fresh Call from the arguments and runs the body on it;
 * they differ in the thread asked for and in how exceptions are treated.
 */
#include "webview/commands/table.h"

#include "webview/lifecycle/backend.h"

#include <exception>

namespace commands {

void add_sync(shell::App& app, std::string name, Body body) {
    // The name is copied, not moved, because it serves both as the table key and inside the
    // lambda. The app is held by reference and must outlive the table.
    app.commands().add(
        name,
        [&app, name, body = std::move(body)](const json::Json& args) -> shell::CommandResult {
            Call call(app, name, args);
            return body(call);
        },
        shell::CommandThread::main_thread);
}

void add_async(shell::App& app, std::string name, std::string task_prefix, Body body) {
    app.commands().add(
        name,
        [&app, name, prefix = std::move(task_prefix),
         body = std::move(body)](const json::Json& args) -> shell::CommandResult {
            // The Call is built inside the try as well, so an exception from its construction also
            // becomes a failed result with the task prefix.
            try {
                Call call(app, name, args);
                return body(call);
            } catch (const std::exception& e) {
                return common::fail(prefix + e.what());
            }
        },
        shell::CommandThread::worker);
}

json::OrderedJson error_reply(std::string_view message) {
    json::OrderedJson reply;
    reply["message"] = message;
    reply["success"] = false;
    return reply;
}

json::OrderedJson cancelled_reply() {
    json::OrderedJson reply;
    reply["cancelled"] = true;
    reply["message"] = "Отменено";
    reply["success"] = false;
    return reply;
}

std::shared_ptr<common::RuntimeEventSink> station_sink(shell::App& app) {
    return lifecycle::backend::core_sink(app);
}

Reply forward(common::Result<json::Json> result) {
    if (!result) return std::unexpected(result.error());
    return json::OrderedJson(std::move(*result));
}

Reply forward_status(const common::Status& status) {
    if (!status) return std::unexpected(status.error());
    return nullptr;
}

}  // namespace commands
