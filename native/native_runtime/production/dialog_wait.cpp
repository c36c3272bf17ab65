// The load put on while a dialog covers the working screens: the automatic print leaves it
// alone (auto_print_reading asks the window's one answer, RootState::dialog_open), and once the
// last dialog has closed it is offered with the product, batch and date then chosen.

#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

void offer_reading_after_dialogs(NativeRuntime& runtime) {
    const bool open = runtime.root().dialog_open();
    const bool closed = runtime.dialog_was_open && !open;
    runtime.dialog_was_open = open;
    if (closed) offer_last_reading(runtime);
}

}  // namespace native_runtime
