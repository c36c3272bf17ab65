#pragma once
// The native station's event sink: every event and log line of the back end and of the shared
// workers is handed, unchanged and from whatever thread reported it, to one callback. The
// runtime's callback puts it on the result channel, so the UI thread sees worker results and
// back-end events in the order they were sent.

#include "core/common/event_sink.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace native_ui {

struct EmittedEvent {
    std::string name;
    nlohmann::json payload;  // null for an event that carries nothing
    friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
};

struct LogRecord {
    std::string target;  // "scale", "printer", "ingress", "network", "runtime"
    std::string level;   // "INFO", "WARN", "ERROR"
    std::string message;
    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

using RuntimeEvent = std::variant<EmittedEvent, LogRecord>;
using RuntimeEventCallback = std::function<void(RuntimeEvent)>;

// The sink whose every event goes to `callback`; the callback must accept calls from any
// thread.
std::shared_ptr<common::RuntimeEventSink> new_event_sink(RuntimeEventCallback callback);

// A sink that drops everything, for probes whose events nobody should see.
std::shared_ptr<common::RuntimeEventSink> noop_event_sink();

// Emits `name` with `payload`; a payload that cannot be serialised is reported as the log
// record ("runtime", "ERROR", "failed to serialize event <name>: <cause>") instead.
void emit_event(common::RuntimeEventSink& sink, std::string_view name,
                const nlohmann::json& payload);

}  // namespace native_ui
