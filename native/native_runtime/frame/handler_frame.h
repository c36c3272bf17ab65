#pragma once
// The frame every runtime handler runs in: the window must still exist when the handler runs,
// and without a back end (UI-only and recovery mode) the UI-only path runs instead.

#include "native/native_runtime/frame/runtime.h"

#include <QVariantList>

#include <functional>

namespace native_runtime {

using HandlerBody = std::function<void(weighing::RootState&, const QVariantList&)>;

// Installs a handler on `callback`: `ui_only` without back end, `backend` with one (either may
// be empty, and then that path does nothing).
void install(NativeRuntime& runtime, const char16_t* callback, HandlerBody ui_only,
             HandlerBody backend = {});

// The handlers of each area of the station, installed by install_handlers.
void install_production_handlers(NativeRuntime& runtime);
void install_fixed_weight_and_task_handlers(NativeRuntime& runtime);
void install_catalogue_handlers(NativeRuntime& runtime);
void install_queue_handlers(NativeRuntime& runtime);
void install_printer_settings_handlers(NativeRuntime& runtime);
void install_device_settings_handlers(NativeRuntime& runtime);
void install_update_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
