// The handlers of the print queue screen.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_queue_handlers(NativeRuntime&) {}

}  // namespace native_runtime
