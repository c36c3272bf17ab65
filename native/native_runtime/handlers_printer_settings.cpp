// The handlers of the printer settings and device set-up.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_printer_settings_handlers(NativeRuntime&) {}

}  // namespace native_runtime
