// The handlers of the catalogue, product pickers and print queue.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_catalogue_and_queue_handlers(NativeRuntime&) {}

}  // namespace native_runtime
