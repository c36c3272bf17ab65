#pragma once
// RuntimeMessage: one result of work done off the UI thread, or one forwarded back-end event.
// Workers never touch the window; they send exactly one message, and the tick applies it.

#include "native/native_print/pack/pack_road.h"
#include "native/native_ui/event_sink.h"
#include "native/native_ui/station_state.h"
#include "native/native_update/startup.h"

#include <cstdint>
#include <string>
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

// An update action ended: its operation word ("check", "download", "offline", "install",
// "rollback") and the client's new snapshot or the error text.
struct UpdateFinished {
    std::string operation;
    common::Result<native_update::UpdaterSnapshot> result;
};

// A print operation ended: its outcome, the product's counters read after it, and the source
// word ("auto-pack", "pack", "repeat", "box", "pallet").
struct PrintFinished {
    common::Result<native_print::NativePrintOutcome> result;
    common::Result<native_ui::ProductCounters> counters;
    std::string source;
};

using RuntimeMessage =
    std::variant<RuntimeEventMessage, UpdateDownloadProgress, UpdateFinished, PrintFinished>;

}  // namespace native_runtime
