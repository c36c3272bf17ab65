// The handlers of the fixed-weight and print-task screens.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_fixed_weight_and_task_handlers(NativeRuntime&) {}

}  // namespace native_runtime
