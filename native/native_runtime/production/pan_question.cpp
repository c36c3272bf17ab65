#include "native/native_runtime/production/pan_question.h"

#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"

#include <utility>

namespace native_runtime {
namespace {

// "0,584" (a comma in every language of the station but English), "?" while unknown.
QString kg_words(const weighing::RootState& root, const std::optional<double>& kg) {
    if (!kg) return QStringLiteral("?");
    QString text = QString::number(*kg, 'f', 3);
    if (screen_language(root) != weighing::Language::en) text.replace(u'.', u',');
    return text;
}

}  // namespace

QString pan_question_text(const weighing::RootState& root, const pan::Refusal& refused) {
    const QString number = refused.pack ? QString::fromStdString(refused.pack->number) : QString();
    QString text = root.table_text(
        u"pan_pack_ask_text",
        {number, kg_words(root, refused.pack ? refused.pack->gross_kg : std::nullopt),
         kg_words(root, refused.now_kg)});
    // The weight only says which item it probably is; where it cannot tell, the station says
    // what it knows.
    const QString likely = !refused.likely ? root.table_text(u"pan_likely_unknown_text", {number})
                           : *refused.likely == pan::Likely::same
                               ? root.table_text(u"pan_likely_same_text")
                               : root.table_text(u"pan_likely_other_text");
    return text + u'\n' + likely;
}

void ask_pan_press(NativeRuntime& runtime, const pan::Refusal& refused) {
    auto& root = runtime.root();
    runtime.pan_press_by = root.running_callback();
    root.set_pan_ask_text(pan_question_text(root, refused));
}

QString print_button_caption(const weighing::RootState& root, int page) {
    return root.table_text(page == kFixedWeightPage ? u"fixed_print_label_text"
                                                    : u"weighing_print_button_caption");
}

void show_pan_line(weighing::RootState& root, const pan::PanView& pan, int page) {
    const QString button = print_button_caption(root, page);
    const QString number = pan.pack ? QString::fromStdString(pan.pack->number) : QString();
    if (pan.found_at) {
        const bool start = *pan.found_at == pan::FoundAt::start;
        if (pan.pack)
            root.show_text(
                "auto_print_status",
                start ? u"auto_print_before_start_pack_text" : u"auto_print_scale_return_pack_text",
                {number});
        else
            root.show_text(
                "auto_print_status",
                start ? u"auto_print_before_start_text" : u"auto_print_scale_return_text",
                {button});
        return;
    }
    if (!pan.pack) return;
    if (pan.likely == pan::Likely::same)
        root.show_text("auto_print_status", u"auto_print_pack_on_pan_text", {number});
    else
        root.show_text("auto_print_status",
                       pan.likely ? u"auto_print_pack_other_text" : u"auto_print_pack_unknown_text",
                       {number, button});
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
