#include "webview/commands/table.h"

#include <exception>

namespace commands {

void add_sync(shell::App& app, std::string name, Body body) {
    app.commands().add(
        name,
        [&app, name, body = std::move(body)](const json::Json& args) -> Reply {
            Call call(app, name, args);
            return body(call);
        },
        shell::CommandThread::main_thread);
}

void add_async(shell::App& app, std::string name, std::string task_prefix, Body body) {
    app.commands().add(
        name,
        [&app, name, prefix = std::move(task_prefix),
         body = std::move(body)](const json::Json& args) -> Reply {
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
    if (auto sink = app.plugins().state<common::RuntimeEventSink>()) return sink;
    // A shell set up without one (tests of single commands): events still reach the page.
    class PageOnlySink final : public common::RuntimeEventSink {
      public:
        explicit PageOnlySink(shell::App& app) : app_(app) {}
        void emit(const common::RuntimeEvent& event) override {
            app_.emit(event.name, event.payload.value_or(nullptr));
        }
        void log(std::string_view, std::string_view, std::string_view) override {}

      private:
        shell::App& app_;
    };
    auto sink = std::make_shared<PageOnlySink>(app);
    app.plugins().manage<common::RuntimeEventSink>(sink);
    return app.plugins().state<common::RuntimeEventSink>();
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
