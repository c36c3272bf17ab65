/*
 * Forwards core events to the page and log records to the runtime log; a missing payload becomes
 * null.
 */
#include "webview/lifecycle/event_sink.h"

namespace lifecycle {

void StationEventSink::emit(const common::RuntimeEvent& event) {
    app_.emit(event.name, event.payload.value_or(nullptr));
}

void StationEventSink::log(std::string_view, std::string_view level, std::string_view message) {
    (void)write_runtime_log(*runtime_, level, message);
}

}  // namespace lifecycle
