#include "native/native_runtime/production/pan_question.h"

#include "native/native_runtime/frame/handler_frame.h"

#include <utility>

namespace native_runtime {

void ask_pan_press(NativeRuntime& runtime, const std::string& number) {
    auto& root = runtime.root();
    runtime.pan_press_by = root.running_callback();
    root.show_text("pan_ask_text", u"pan_pack_ask_text", {QString::fromStdString(number)});
}

void show_before_start(weighing::RootState& root, const pan::PanView& pan) {
    if (pan.pack)
        root.show_text("auto_print_status", u"auto_print_before_start_pack_text",
                       {QString::fromStdString(pan.pack->number)});
    else
        root.show_text("auto_print_status", u"auto_print_before_start_text");
}

void install_pan_question_handlers(NativeRuntime& runtime) {
    install(runtime, u"pan_ask_record", {},
            [&runtime](weighing::RootState& root, const QVariantList&) {
                root.set_pan_ask_text(QString());
                // The press asked again with the load's pack remembered: it records another pack,
                // unless the pan has changed meanwhile, and then it asks about what lies there now.
                const QString press = std::exchange(runtime.pan_press_by, QString());
                if (!press.isEmpty()) root.call(press);
            });
    install(runtime, u"pan_ask_cancel", {},
            [&runtime](weighing::RootState& root, const QVariantList&) {
                root.set_pan_ask_text(QString());
                runtime.pan_press_by.clear();
                // The next press on this load asks again.
                runtime.pan_press_asked.reset();
            });
}

}  // namespace native_runtime
