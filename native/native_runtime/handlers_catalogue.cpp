// The handlers of the catalogue and the product pickers.

#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install_catalogue_handlers(NativeRuntime&) {}

}  // namespace native_runtime
