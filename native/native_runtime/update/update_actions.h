#pragma once
// The update screen's actions: the handlers of check_update, check_offline_package,
// download_update, install_update and restore_previous_version, and what the tick does with
// their results. They need the update client, not the back end, so they also work in recovery
// mode, where only the restore of the previous version can bring the station back.

#include "native/native_runtime/frame/messages.h"
#include "native/native_runtime/frame/runtime.h"

#include <chrono>

namespace native_runtime {

// The station ends this long after an install or rollback hand-over, so the helper, which
// waits for this process, can go on.
inline constexpr std::chrono::milliseconds kHandOverQuitDelay{700};

void apply_update_finished(NativeRuntime& runtime, UpdateFinished& message);

}  // namespace native_runtime
