/*
 * Joins the shared sink interface to a single callback: events and log lines become one variant
 * and are delivered synchronously, on the calling thread. emit_event stands in front of any sink
 * and tests the payload first, so a payload that cannot be serialised ends as a log record through
 * that same sink.
 */
#include "native/native_ui/event_sink.h"

namespace native_ui {

namespace {

class CallbackSink final : public common::RuntimeEventSink {
  public:
    // An empty callback is accepted here and throws std::bad_function_call at the first report.
    explicit CallbackSink(RuntimeEventCallback callback) : callback_(std::move(callback)) {}

    void emit(const common::RuntimeEvent& event) override {
        callback_(EmittedEvent{event.name, event.payload.value_or(nlohmann::json())});
    }
    void log(std::string_view target, std::string_view level, std::string_view message) override {
        // The views are copied into strings, so the record can outlive the caller's text.
        callback_(LogRecord{std::string(target), std::string(level), std::string(message)});
    }

  private:
    RuntimeEventCallback callback_;
};

}  // namespace

std::shared_ptr<common::RuntimeEventSink> new_event_sink(RuntimeEventCallback callback) {
    return std::make_shared<CallbackSink>(std::move(callback));
}

std::shared_ptr<common::RuntimeEventSink> noop_event_sink() {
    return std::make_shared<common::NullEventSink>();
}

void emit_event(common::RuntimeEventSink& sink, std::string_view name,
                const nlohmann::json& payload) {
    try {
        // Serialising checks the payload the way the receiver will read it (invalid UTF-8
        // throws here rather than on the UI thread).
        (void)payload.dump();
    } catch (const nlohmann::json::exception& error) {
        sink.log("runtime", "ERROR",
                 "failed to serialize event " + std::string(name) + ": " + error.what());
        return;
    }
    sink.emit(common::RuntimeEvent{std::string(name), payload});
}

}  // namespace native_ui
