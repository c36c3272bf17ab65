// The production and operator handlers of the weighing screen.

#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/pack/reprint.h"
#include "native/native_runtime/handler_frame.h"
#include "native/native_runtime/ui_feedback.h"

#include <fmt/format.h>

#include <algorithm>

namespace native_runtime {

namespace {

using weighing::RootState;

void install_weighing_actions(NativeRuntime& runtime) {
    install(runtime, u"print_pack", [](RootState& root, const QVariantList&) {
        // A pack waits for a running product change; this comes before anything else.
        if (root.product_switching()) {
            show_toast(root, root.wait_operation_text());
            return;
        }
        root.set_box_package_count(root.box_package_count() + 1);
        root.set_session_package_count(root.session_package_count() + 1);
        root.set_last_label_line(QStringLiteral("#01000247 · ") + utc_time_of_day());
        show_toast(root, QStringLiteral("Этикетка отправлена в очередь"));
    });
    install(
        runtime, u"reprint_last",
        [](RootState& root, const QVariantList&) {
            show_toast(root, QStringLiteral("Последняя этикетка отправлена повторно"));
        },
        [&runtime](RootState& root, const QVariantList&) {
            show_toast(root, QStringLiteral("Повтор последней этикетки…"));
            spawn_print(runtime, "repeat", runtime.selected_product_id, native_print::reprint_last);
        });
    install(runtime, u"close_box", [](RootState& root, const QVariantList&) {
        if (root.box_package_count() == 0) {
            show_alert(root, QStringLiteral("В текущем коробе ещё нет упаковок"));
            return;
        }
        const int boxes = root.boxes_on_pallet() + 1;
        root.set_boxes_on_pallet(boxes);
        root.set_box_package_count(0);
        root.set_box_number(QString::fromStdString(fmt::format("0100{:04}", boxes + 24)));
        show_toast(root, QStringLiteral("Короб закрыт, коробная этикетка сформирована"));
    });
    install(
        runtime, u"pallet_sheet",
        [](RootState& root, const QVariantList&) {
            show_toast(root, QStringLiteral("Паллетный лист сформирован"));
        },
        [&runtime](RootState& root, const QVariantList&) {
            show_toast(root, QStringLiteral("Формирование паллетного листа…"));
            const auto product = runtime.selected_product_id;
            spawn_print(runtime, "pallet", product,
                        [product](const native_print::PrintServices& print) {
                            return native_print::print_pallet_sheet(print, product);
                        });
        });
    install(runtime, u"delete_last_pack", [](RootState& root, const QVariantList&) {
        if (root.box_package_count() == 0) {
            show_alert(root, QStringLiteral("В текущем коробе нет упаковок для удаления"));
            return;
        }
        root.set_box_package_count(root.box_package_count() - 1);
        root.set_session_package_count(std::max(root.session_package_count() - 1, 0));
        show_toast(root, QStringLiteral("Последняя упаковка удалена"));
    });
}

void install_operator_actions(NativeRuntime& runtime) {
    auto without_operator = [](RootState& root, const QVariantList&) {
        root.set_operator_bypass_active(true);
        root.set_operator_login_visible(false);
        root.set_pin_dialog_visible(false);
        root.set_pin_error_text(QString());
    };
    install(runtime, u"continue_without_operator", without_operator, without_operator);
    install(runtime, u"logout_operator", [](RootState& root, const QVariantList&) {
        root.set_operator_bypass_active(false);
        root.set_pin_error_text(QString());
        root.set_operator_login_visible(true);
    });
    install(runtime, u"select_operator",
            [](RootState& root, const QVariantList&) { root.set_operator_login_visible(false); });
}

}  // namespace

void install_production_handlers(NativeRuntime& runtime) {
    install_weighing_actions(runtime);
    install_operator_actions(runtime);
}

}  // namespace native_runtime
