#pragma once
// RuntimeMessage: one result of work done off the UI thread, or one forwarded back-end event.
// Workers never touch the window; they send exactly one message, and the tick applies it.

#include "native/native_ui/event_sink.h"

#include <cstdint>
#include <variant>

namespace native_runtime {

// An event or log record of the back end, forwarded by the services' event sink.
struct RuntimeEventMessage {
    native_ui::RuntimeEvent event;
};

// Progress of an update package download.
struct UpdateDownloadProgress {
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
};

using RuntimeMessage = std::variant<RuntimeEventMessage, UpdateDownloadProgress>;

}  // namespace native_runtime
