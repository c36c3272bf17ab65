/*
 * Wraps handler bodies in one shared check that picks the path at each call, not at installation,
 * so a handler follows the services as they are at that moment. The runtime is captured by
 * reference and must outlive any call made while the window exists.
 */
#include "native/native_runtime/frame/handler_frame.h"

#include "native/native_runtime/frame/ui_feedback.h"

namespace native_runtime {

void install(NativeRuntime& runtime, const char16_t* callback, HandlerBody ui_only,
             HandlerBody backend) {
    auto window = runtime.root_handle();
    runtime.root().install(callback, [&runtime, window, ui_only = std::move(ui_only),
                                      backend = std::move(backend)](const QVariantList& args) {
        if (!window) return QVariant();
        // Must come before the plain no-services branch, which would otherwise run the UI-only
        // body in recovery mode too. A handler without a back-end body stays silent here.
        if (!runtime.services && runtime.mode == Mode::recovery) {
            // The data did not open: the UI-only counting would pass for real packs.
            if (backend) show_alert(*window, runtime.start_failure);
        } else if (!runtime.services) {
            if (ui_only) ui_only(*window, args);
        } else if (backend) {
            backend(*window, args);
        }
        return QVariant();
    });
}

}  // namespace native_runtime
