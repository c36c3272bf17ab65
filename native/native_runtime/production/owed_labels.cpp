#include "native/native_runtime/production/owed_labels.h"

#include "core/selector_log/selector_log.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/operator_gate.h"

#include <utility>

namespace native_runtime {
namespace {

QString name_of(const weighing::RootState& root, const native_print::OwedLabel& label) {
    return label_name(root, label.kind, label.number, label.product_name);
}

void clear_question(weighing::RootState& root, const QVariantList& = {}) {
    root.set_owed_label_text(QString());
}

}  // namespace

QString owed_label_question(const weighing::RootState& root, const native_print::OwedLabel& label,
                            std::size_t waiting) {
    QString text;
    if (label.cut) {
        const QString look =
            root.table_text(label.kind == "box"      ? u"owed_label_look_box_text"
                            : label.kind == "pallet" ? u"owed_label_look_pallet_text"
                                                     : u"owed_label_look_pack_text");
        text = root.table_text(u"owed_label_cut_text", {name_of(root, label), look});
    } else {
        text = root.table_text(u"owed_label_failed_text", {name_of(root, label)});
        if (const PrintReason reason = failure_reason(label.cause); reason != PrintReason::other)
            text += u'\n' + reason_text(root, reason);
    }
    if (waiting > 0)
        text += QStringLiteral("\n\n") +
                root.table_text(u"owed_label_more_text", {QString::number(waiting)});
    return text;
}

void look_for_owed_labels(NativeRuntime& runtime) {
    if (!runtime.services || !runtime.print_state) return;
    runtime.spawn(
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender()] {
            auto owed = native_print::owed_labels({services.station, print});
            sender.send(UiUpdate{[owed = std::move(owed)](NativeRuntime& runtime) {
                runtime.owed_labels_read = true;
                if (!owed) {
                    selector_log::append_selector_log("owed labels at start: " + owed.error().text);
                    return;
                }
                runtime.owed_labels.insert(runtime.owed_labels.end(), owed->begin(), owed->end());
            }});
        });
}

void offer_owed_label(NativeRuntime& runtime) {
    if (runtime.owed_asked || runtime.owed_labels.empty()) return;
    auto& root = runtime.root();
    // Asked of whoever works the station, over nothing else: the answer prints a label.
    if (awaiting_operator(root) || root.dialog_open() || root.alert_visible()) return;
    runtime.owed_asked = std::move(runtime.owed_labels.front());
    runtime.owed_labels.pop_front();
    const auto& label = *runtime.owed_asked;
    root.show_text("owed_label_title",
                   label.cut ? u"owed_label_cut_title_text" : u"owed_label_failed_title_text");
    root.show_text("owed_label_confirm",
                   label.cut ? u"reprint_ask_print_caption" : u"owed_label_print_caption");
    root.show_text("owed_label_cancel",
                   label.cut ? u"reprint_ask_cancel_caption" : u"owed_label_decline_caption");
    root.set_owed_label_text(owed_label_question(root, label, runtime.owed_labels.size()));
}

void install_owed_label_handlers(NativeRuntime& runtime) {
    install(runtime, u"owed_label_print", clear_question,
            [&runtime](weighing::RootState& root, const QVariantList&) {
                if (!runtime.owed_asked) {
                    clear_question(root);
                    return;
                }
                // Refused while another road holds the printer, the question stays up.
                if (refuse_without_operator(root) || refuse_while_road_runs(runtime)) return;
                auto label = *std::exchange(runtime.owed_asked, std::nullopt);
                clear_question(root);
                show_toast(root,
                           root.table_text(u"owed_label_sending_text", {name_of(root, label)}));
                spawn_print(runtime, "owed", runtime.selected_product_id,
                            [label](const native_print::PrintServices& print) {
                                return native_print::print_owed_label(print, label);
                            });
            });
    install(
        runtime, u"owed_label_skip", clear_question,
        [&runtime](weighing::RootState& root, const QVariantList&) {
            clear_question(root);
            auto label = std::exchange(runtime.owed_asked, std::nullopt);
            // A label the stop cut may be on paper: leaving it is no decision about it, and
            // its job stays as the queue shows it. A failed one is given up, in words.
            if (!label || label->cut) return;
            runtime.spawn([services = *runtime.services, print = runtime.print_state,
                           sender = runtime.sender(), label = *label] {
                auto declined = native_print::decline_owed_label({services.station, print}, label);
                sender.send(UiUpdate{[declined, label](NativeRuntime& runtime) {
                    auto& root = runtime.root();
                    if (!declined) {
                        show_alert(root,
                                   AttentionText{root.queue_cancel_failed_text(),
                                                 QString::fromStdString(declined.error().text)});
                        return;
                    }
                    show_toast(
                        root, root.table_text(u"owed_label_declined_text", {name_of(root, label)}));
                    refresh_queue_if_shown(runtime);
                }});
            });
        });
}

}  // namespace native_runtime
