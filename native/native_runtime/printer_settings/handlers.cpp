// The handlers of the printer settings page: load, card switch, save, test print and
// detection. Each worker sends one UiUpdate that the tick applies; the last loaded settings
// model stays with these handlers so a card switch needs no reload.

#include "core/printer/model/receipt.h"
#include "native/native_print/settings_test.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/printer_settings/device_search.h"
#include "native/native_runtime/printer_settings/printer_form_rules.h"
#include "native/native_ui/printer_settings.h"

namespace native_runtime {

namespace {

using native_ui::PrinterSettingsModel;
using weighing::RootState;
using Records = std::shared_ptr<std::optional<PrinterSettingsModel>>;

void spawn_printer_settings_load(NativeRuntime& runtime, const Records& records);

void apply_loaded(NativeRuntime& runtime, const Records& records,
                  const common::Result<PrinterSettingsModel>& model) {
    RootState& root = runtime.root();
    const bool again = NativeRuntime::finish_refresh(runtime.guards.printer_settings);
    // The result line belongs to the card as it was; every load starts without it.
    root.set_printer_check_result(QString());
    if (model) {
        apply_printer_settings(root, *model, *records);
    } else {
        root.set_printer_settings_busy(false);
        root.set_settings_status(QStringLiteral("Ошибка чтения настроек"));
        show_alert(root,
                   root.table_text(u"printer_settings_failed_text", {qs(model.error().text)}));
    }
    // A reload asked for meanwhile runs once more while its page is shown, unless the
    // operator has started editing.
    if (again && root.current_page() == kPrinterSettingsPage && !root.printer_settings_dirty()) {
        root.set_printer_settings_busy(true);
        spawn_printer_settings_load(runtime, records);
    }
}

void spawn_printer_settings_load(NativeRuntime& runtime, const Records& records) {
    auto services = *runtime.services;
    auto sender = runtime.sender();
    auto window = runtime.root_handle();
    runtime.spawn_refresh(
        runtime.guards.printer_settings,
        [services, sender, records] {
            auto model = native_ui::printer_roles_model(services);
            sender.send(UiUpdate{[records, model = std::move(model)](NativeRuntime& rt) {
                apply_loaded(rt, records, model);
            }});
        },
        [window] {
            if (window) window->set_printer_settings_busy(false);
        });
}

// The three form actions: the form is read first, and a field that is not a number stops the
// action with its message before anything is started.
struct FormAction {
    const char16_t* callback;
    const char16_t* alert_text;  // a text-table template; "%1" is the cause
    const char16_t* progress;
};
constexpr FormAction kSave{u"save_printer_settings", u"printer_settings_refused_text",
                           u"Проверка и атомарное сохранение…"};
constexpr FormAction kTest{u"test_label", u"test_print_failed_text",
                           u"Генерация и отправка тестовой этикетки…"};
constexpr FormAction kDetect{u"detect_printer", u"printer_detection_failed_text",
                             u"Определяем транспорт и профиль…"};

void install_form_action(
    NativeRuntime& runtime, const FormAction& action,
    std::function<UiUpdate(native_ui::ProductionServices, native_ui::PrinterSettingsForm, bool)>
        work) {
    install(
        runtime, action.callback,
        [](RootState& root, const QVariantList&) {
            show_alert(root, QString::fromUtf8(kNotAttached));
        },
        [&runtime, action, work](RootState& root, const QVariantList&) {
            auto form = read_printer_form(root);
            if (!form) {
                show_alert(
                    root, root.table_text(QStringView(action.alert_text), {qs(form.error().text)}));
                return;
            }
            const bool auto_print = root.package_auto_print();
            root.set_printer_settings_busy(true);
            root.set_settings_status(QString::fromUtf16(action.progress));
            auto services = *runtime.services;
            auto sender = runtime.sender();
            auto window = runtime.root_handle();
            runtime.spawn([services, sender, work, form = *form,
                           auto_print] { sender.send(work(services, form, auto_print)); },
                          [window] {
                              if (window) window->set_printer_settings_busy(false);
                          });
        });
}

UiUpdate saved_update(const Records& records, common::Result<PrinterSettingsModel> model) {
    return UiUpdate{[records, model = std::move(model)](NativeRuntime& rt) {
        RootState& root = rt.root();
        root.set_printer_settings_busy(false);
        if (!model) {
            root.set_settings_status(QStringLiteral("Сохранение отклонено"));
            show_alert(root,
                       root.table_text(u"printer_settings_refused_text", {qs(model.error().text)}));
            return;
        }
        apply_printer_settings(root, *model, *records);
        show_toast(root, root.printer_settings_saved_text());
    }};
}

UiUpdate test_label_update(common::Result<printer::PrintReceipt> receipt) {
    return UiUpdate{[receipt = std::move(receipt)](NativeRuntime& rt) {
        RootState& root = rt.root();
        root.set_printer_settings_busy(false);
        if (!receipt) {
            root.set_settings_status(QStringLiteral("Ошибка тестовой печати"));
            show_alert(root,
                       root.table_text(u"test_print_failed_text", {qs(receipt.error().text)}));
            return;
        }
        root.set_settings_status(QStringLiteral("Тестовая этикетка отправлена · ") +
                                 QString::number(receipt->bytes) + QStringLiteral(" байт"));
        show_toast(root, root.test_label_sent_text());
    }};
}

UiUpdate detected_update(const Records& records,
                         common::Result<native_ui::PrinterDetection> detection,
                         std::optional<common::Result<PrinterSettingsModel>> model) {
    return UiUpdate{[records, detection = std::move(detection),
                     model = std::move(model)](NativeRuntime& rt) {
        RootState& root = rt.root();
        root.set_printer_settings_busy(false);
        if (!detection) {
            root.set_settings_status(QStringLiteral("Ошибка определения"));
            show_alert(root, root.table_text(u"printer_detection_failed_text",
                                             {qs(detection.error().text)}));
            return;
        }
        root.set_printer_check_result(
            (detection->reachable ? QStringLiteral("Принтер доступен")
                                  : QStringLiteral("Принтер не отвечает")) +
            QStringLiteral(" · ") + QString::number(detection->dpi) + QStringLiteral(" DPI · ") +
            qs(detection->profile_id) + QStringLiteral(" · ") +
            (detection->status_answers == "cannot-prove"
                 ? root.printer_answers_unconfirmable_text() + QStringLiteral(" · ")
                 : QString()) +
            truncate_chars(qs(detection->details), 180));
        if (model && *model) {
            apply_printer_settings(root, **model, *records);
            root.set_printer_check_result(QStringLiteral("Профиль ") + qs(detection->profile_id) +
                                          QStringLiteral(" определён и сохранён"));
            show_toast(root, root.printer_profile_applied_text());
        } else if (!detection->reachable) {
            root.set_settings_status(QStringLiteral("Определение завершено без применения"));
        }
    }};
}

void install_card_switch(NativeRuntime& runtime, const Records& records) {
    // Works from the settings already loaded: no back end is needed.
    const auto select = [records](RootState& root, const QVariantList& args) {
        const QString role = args.value(0).toString();
        if (root.printer_settings_dirty()) {
            show_toast(root, root.printer_card_save_first_text());
            return;
        }
        if (*records) {
            for (const auto& record : (*records)->roles) {
                if (qs(record.role) == role) {
                    fill_printer_card(root, record);
                    return;
                }
            }
        }
        if (native_ui::is_printer_role(role.toStdString())) root.set_printer_role(role);
    };
    install(runtime, u"save_station_card", select, select);
}

void install_form_texts(NativeRuntime& runtime) {
    RootState& root = runtime.root();
    const auto refresh = [window = runtime.root_handle()] {
        if (window) refresh_printer_form_texts(*window);
    };
    for (auto signal :
         {&RootState::printer_roleChanged, &RootState::printer_languageChanged,
          &RootState::printer_compatibilityChanged, &RootState::printer_profileChanged,
          &RootState::printer_settings_dirtyChanged, &RootState::languageChanged})
        QObject::connect(&root, signal, &root, refresh);
    refresh();
}

}  // namespace

void install_printer_settings_handlers(NativeRuntime& runtime) {
    auto records = std::make_shared<std::optional<PrinterSettingsModel>>();
    install(
        runtime, u"reset_printer_settings",
        [](RootState& root, const QVariantList&) {
            root.set_printer_settings_busy(false);
            root.set_settings_status(QString::fromUtf8(kNotAttached));
        },
        [&runtime, records](RootState& root, const QVariantList&) {
            if (root.printer_settings_dirty()) show_toast(root, root.printer_edits_dropped_text());
            root.set_printer_settings_busy(true);
            root.set_settings_status(QStringLiteral("Чтение настроек и системных устройств…"));
            spawn_printer_settings_load(runtime, records);
        });
    install_card_switch(runtime, records);
    install_form_texts(runtime);
    runtime.root().install(u"filter_device_rows", [](const QVariantList& args) {
        return QVariant(filter_device_rows(args.value(0).toList(), args.value(1).toString()));
    });
    runtime.root().install(u"filter_protocol_rows", [](const QVariantList& args) {
        return QVariant(filter_protocol_rows(args.value(0).toList(), args.value(1).toString()));
    });

    install_form_action(runtime, kSave, [records](auto services, auto form, bool auto_print) {
        return saved_update(records, native_ui::save_printer_settings(services, form, auto_print));
    });
    // The print state is made with the back end, before the handlers are installed.
    auto print_state = runtime.print_state;
    install_form_action(runtime, kTest, [print_state](auto services, auto form, bool auto_print) {
        auto settings = native_ui::validate_printer_settings(services, form, auto_print, true);
        if (!settings) return test_label_update(std::unexpected(settings.error()));
        if (!print_state)
            return test_label_update(common::fail("production print service is not configured"));
        const auto& station = *services.station;
        return test_label_update(native_print::print_settings_test(
            *print_state, *station.generator(), *station.printers(), station.events(),
            (*settings)[form.role], form.role));
    });
    install_form_action(runtime, kDetect, [records](auto services, auto form, bool auto_print) {
        auto detection = native_ui::detect_printer(services, form, auto_print);
        std::optional<common::Result<PrinterSettingsModel>> model;
        if (detection && detection->saved) model = native_ui::printer_roles_model(services);
        return detected_update(records, std::move(detection), std::move(model));
    });
}

}  // namespace native_runtime
