// The handlers of the scale, station and server settings and diagnostics.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_device_settings_handlers(NativeRuntime&) {}

}  // namespace native_runtime
