#include "native/native_runtime/handler_frame.h"

namespace native_runtime {

void install(NativeRuntime& runtime, const char16_t* callback, HandlerBody ui_only,
             HandlerBody backend) {
    auto window = runtime.root_handle();
    runtime.root().install(callback, [&runtime, window, ui_only = std::move(ui_only),
                                      backend = std::move(backend)](const QVariantList& args) {
        if (!window) return QVariant();
        if (!runtime.services) {
            if (ui_only) ui_only(*window, args);
        } else if (backend) {
            backend(*window, args);
        }
        return QVariant();
    });
}

}  // namespace native_runtime
