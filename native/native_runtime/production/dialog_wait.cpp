// The load put on while a dialog covers the working screens: the automatic print leaves it
// alone (auto_print_reading asks the window's one answer, RootState::dialog_open), and once the
// last dialog has closed it is offered with the product, batch and date then chosen. So is the
// load put on while another screen was shown, once the weighing screen is back.

#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

void offer_reading_after_dialogs(NativeRuntime& runtime) {
    const bool open = runtime.root().dialog_open();
    const bool closed = runtime.dialog_was_open && !open;
    runtime.dialog_was_open = open;
    if (!closed) return;
    // The line said the load waits for the dialog; the load may have been lifted meanwhile,
    // and an empty pan reads nothing that would say so: the line says what the station does
    // now, and a load still there is offered as it lies.
    auto& root = runtime.root();
    if (root.auto_print_status() == root.auto_print_waiting_text()) show_auto_print_state(runtime);
    offer_last_reading(runtime);
}

void offer_reading_on_return(NativeRuntime& runtime) {
    const int page = runtime.root().current_page();
    const bool back = runtime.page_shown && *runtime.page_shown != page && page == 0;
    runtime.page_shown = page;
    if (back) offer_last_reading(runtime);
}

}  // namespace native_runtime
