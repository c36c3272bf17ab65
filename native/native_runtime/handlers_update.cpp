// The handlers of the update screen.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_update_handlers(NativeRuntime&) {}

}  // namespace native_runtime
