// The handlers of the scale and station settings screens: the scale form's reload, save and
// probe, and the server check and address save. Each sets its screen's busy mark and status,
// starts one worker and returns; the worker's result comes back as a UiUpdate that the tick
// applies.

#include "core/printer/durable/store.h"
#include "native/native_runtime/device_settings/device_settings_ops.h"
#include "native/native_runtime/device_settings/device_settings_view.h"
#include "native/native_runtime/device_settings/diagnostics_rows.h"
#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/printer_settings/printer_form_rules.h"
#include "native/native_runtime/production/device_status.h"

#include <algorithm>
#include <cstdint>

namespace native_runtime {

namespace {

using weighing::RootState;

constexpr int kStationPage = 8;

QString error_text(const common::Error& error) {
    return QString::fromStdString(error.text);
}

// Runs `work` on the pool with a copy of the services; its result reaches `apply` on the UI
// thread. False when the pool refused the job (the busy mark is then cleared by `busy_off`).
template <class Work, class Apply>
bool spawn_settings_job(NativeRuntime& runtime, Work work, Apply apply,
                        const std::function<void()>& busy_off) {
    return runtime.spawn(
        [services = *runtime.services, sender = runtime.sender(), work = std::move(work),
         apply = std::move(apply)]() mutable {
            auto result = work(services);
            (void)sender.send(UiUpdate{
                [apply, result = std::move(result)](NativeRuntime& rt) { apply(rt, result); }});
        },
        busy_off);
}

// One guarded page load: at most one runs; a request meanwhile becomes one follow-up that
// starts when it ends, if its page is still shown.
template <class Value>
struct PageLoad {
    RefreshGuard RefreshGuards::*guard;
    int page;
    void (RootState::*set_busy)(const bool&);
    void (RootState::*set_status)(const QString&);
    const char16_t* progress;
    const char16_t* failed_status;
    // The attention text of a failed load: a text-table template whose "%1" is the cause.
    const char16_t* alert_text;
    common::Result<Value> (*load)(const native_ui::ProductionServices&);
    // `chip_ticket`: the printer chip's ticket of the load, for a load whose answer shows there.
    void (*apply)(NativeRuntime&, RootState&, const Value&, std::uint64_t chip_ticket);
};

// `announce` false keeps the page's last result line while the busy mark shows the work: the
// runtime's own refreshes replace a result only with a newer one.
template <class Value>
void start_load(NativeRuntime& runtime, const PageLoad<Value>& load, bool announce = true) {
    RootState& root = runtime.root();
    (root.*load.set_busy)(true);
    if (announce) (root.*load.set_status)(QString::fromUtf16(load.progress));
    auto busy_off = [window = runtime.root_handle(), set_busy = load.set_busy] {
        if (window) ((*window).*set_busy)(false);
    };
    runtime.spawn_refresh(
        runtime.guards.*load.guard,
        [services = *runtime.services, sender = runtime.sender(), load,
         ticket = runtime.printer_chip.take()] {
            auto value = load.load(services);
            (void)sender.send(UiUpdate{[value = std::move(value), load, ticket](NativeRuntime& rt) {
                const bool again = NativeRuntime::finish_refresh(rt.guards.*load.guard);
                auto window = rt.root_handle();
                if (!window) return;
                ((*window).*load.set_busy)(false);
                if (value) {
                    load.apply(rt, *window, *value, ticket);
                } else {
                    ((*window).*load.set_status)(QString::fromUtf16(load.failed_status));
                    show_alert(*window, window->table_text(QStringView(load.alert_text),
                                                           {error_text(value.error())}));
                }
                if (again && window->current_page() == load.page) start_load(rt, load, false);
            }});
        },
        busy_off);
}

const PageLoad<native_ui::ScaleSettingsModel> kScaleSettingsLoad{
    &RefreshGuards::scale_settings,
    kScaleSettingsPage,
    &RootState::set_scale_settings_busy,
    &RootState::set_scale_settings_status,
    u"Чтение конфигурации и COM-портов…",
    u"Ошибка чтения настроек",
    u"scale_settings_refused_text",
    native_ui::load_scale_settings,
    [](NativeRuntime&, RootState& root, const native_ui::ScaleSettingsModel& model, std::uint64_t) {
        apply_scale_settings(root, model);
    },
};

const PageLoad<native_ui::ServerCheck> kServerCheck{
    &RefreshGuards::server_sync,
    kStationPage,
    &RootState::set_server_check_busy,
    &RootState::set_server_settings_status,
    u"Проверка связи с сервером…",
    u"Ошибка проверки сервера",
    u"server_check_failed_text",
    native_ui::sync_with_server,
    [](NativeRuntime&, RootState& root, const native_ui::ServerCheck& check, std::uint64_t) {
        sync_status_texts(root, check);
    },
};

// The device check: the pack row also refreshes the header's printer chip, so the chip never
// contradicts the card the operator is looking at.
void apply_device_check(NativeRuntime& runtime, RootState& root,
                        const std::vector<native_ui::PrinterStatusRow>& rows,
                        std::uint64_t chip_ticket) {
    const auto pack =
        std::ranges::find(rows, std::string("pack"), &native_ui::PrinterStatusRow::role);
    if (pack != rows.end()) {
        runtime.pack_printer_configured = pack->status != "unconfigured";
        // A start-up readiness result still on its way is older than this answer.
        runtime.pack_printer_answered = true;
        if (runtime.printer_chip.admit(chip_ticket)) apply_printer_status(root, *pack);
    }
    ShownDeviceCheck check{.records = {}, .now_ms = printer::durable::now_ms(), .status = {}};
    check.records.reserve(rows.size());
    for (const auto& row : rows) {
        check.records.push_back(device_status_record(row));
        // The pack card follows the chip, written above from this same answer when it is the
        // newest; the other roles are asked here only.
        if (row.role != "pack") show_printer_role_state(root, row.role, row.status);
    }
    show_device_cards(root, check, true);
    runtime.shown_device_check = std::move(check);
}

const PageLoad<std::vector<native_ui::PrinterStatusRow>> kDeviceCheck{
    &RefreshGuards::printer_roles,
    kDiagnosticsPage,
    &RootState::set_diagnostics_busy,
    &RootState::set_diagnostics_status,
    u"Опрашиваем настроенные устройства…",
    u"Ошибка проверки оборудования",
    u"diagnostics_failed_text",
    native_ui::printer_role_assignments,
    apply_device_check,
};

void install_scale_handlers(NativeRuntime& runtime) {
    install(
        runtime, u"reset_scale_settings",
        [](RootState& root, const QVariantList&) {
            root.set_scale_settings_status(QString::fromUtf8(kNotAttached));
            root.set_scale_settings_busy(false);
        },
        [&runtime](RootState& root, const QVariantList&) {
            if (root.scale_settings_dirty()) {
                show_toast(root, root.scale_edits_dropped_text());
            }
            start_load(runtime, kScaleSettingsLoad);
        });

    // Save and probe read the form first; a field that does not read starts nothing.
    struct FormAction {
        const char16_t* callback;
        const char16_t* refusal_text;  // a text-table template; "%1" is the cause
        QString progress;
        bool probe;
    };
    const FormAction actions[] = {
        {u"save_scale_settings", u"scale_settings_refused_text",
         u"Сохранение и перезапуск потока весов…"_qs, false},
        {u"probe_scale", u"scale_probe_failed_text",
         u"Открываем транспорт и ждём реальный кадр…"_qs, true},
    };
    for (const auto& action : actions) {
        install(
            runtime, action.callback,
            [](RootState& root, const QVariantList&) {
                show_alert(root, QString::fromUtf8(kNotAttached));
            },
            [&runtime, action](RootState& root, const QVariantList&) {
                auto form = read_scale_form(root);
                if (!form) {
                    show_alert(root, root.table_text(QStringView(action.refusal_text),
                                                     {error_text(form.error())}));
                    return;
                }
                root.set_scale_settings_busy(true);
                root.set_scale_settings_status(action.progress);
                auto busy_off = [window = runtime.root_handle()] {
                    if (window) window->set_scale_settings_busy(false);
                };
                if (action.probe) {
                    spawn_settings_job(
                        runtime,
                        [form = *form](const native_ui::ProductionServices& services) {
                            return probe_scale(services, form);
                        },
                        [](NativeRuntime& rt,
                           const common::Result<scale::ScaleProbeReport>& report) {
                            auto window = rt.root_handle();
                            if (!window) return;
                            window->set_scale_settings_busy(false);
                            if (!report) {
                                window->set_scale_settings_status(
                                    u"Ошибка проверки подключения"_qs);
                                show_alert(*window,
                                           window->table_text(u"scale_probe_failed_text",
                                                              {error_text(report.error())}));
                                return;
                            }
                            window->set_scale_probe_result(probe_result_line(*report));
                            window->set_scale_settings_status(u"Проверка завершена · "_qs +
                                                              local_time_of_day());
                            if (report->frame_received) {
                                show_toast(*window, window->scale_frame_received_text());
                            }
                        },
                        busy_off);
                    return;
                }
                spawn_settings_job(
                    runtime,
                    [form = *form](const native_ui::ProductionServices& services) {
                        return save_scale_settings(services, form);
                    },
                    [](NativeRuntime& rt,
                       const common::Result<native_ui::ScaleSettingsModel>& model) {
                        auto window = rt.root_handle();
                        if (!window) return;
                        window->set_scale_settings_busy(false);
                        if (!model) {
                            window->set_scale_settings_status(u"Сохранение отклонено"_qs);
                            show_alert(*window, window->table_text(u"scale_settings_refused_text",
                                                                   {error_text(model.error())}));
                            return;
                        }
                        // Saved and started again: the scale has settings once more.
                        window->set_scale_configured(true);
                        window->withdraw_notice(QStringLiteral("notice_scale_file_text"));
                        apply_scale_settings(*window, *model);
                        show_toast(*window, window->scale_settings_saved_text());
                    },
                    busy_off);
            });
    }
}

// A page's load callback; without back end the page's status line says so.
template <class Value>
void install_page_load(NativeRuntime& runtime, const char16_t* callback,
                       const PageLoad<Value>& load) {
    install(
        runtime, callback,
        [load](RootState& root, const QVariantList&) {
            (root.*load.set_status)(QString::fromUtf8(kNotAttached));
            (root.*load.set_busy)(false);
        },
        [&runtime, load](RootState&, const QVariantList&) { start_load(runtime, load); });
}

void install_server_handlers(NativeRuntime& runtime) {
    install_page_load(runtime, u"check_server", kServerCheck);
    install(
        runtime, u"save_server_address",
        [](RootState& root, const QVariantList&) {
            root.set_server_settings_status(QString::fromUtf8(kNotAttached));
        },
        [&runtime](RootState& root, const QVariantList& args) {
            root.set_server_check_busy(true);
            root.set_server_settings_status(u"Сохранение адреса и проверка связи…"_qs);
            spawn_settings_job(
                runtime,
                [typed = args.value(0).toString().toStdString()](
                    const native_ui::ProductionServices& services) {
                    return save_server_address(services, typed);
                },
                [](NativeRuntime& rt, const common::Result<native_ui::ServerCheck>& check) {
                    auto window = rt.root_handle();
                    if (!window) return;
                    window->set_server_check_busy(false);
                    if (!check) {
                        window->set_server_settings_status(u"Адрес сервера отклонён"_qs);
                        show_alert(*window, window->table_text(u"server_address_refused_text",
                                                               {error_text(check.error())}));
                        return;
                    }
                    sync_status_texts(*window, *check);
                    show_toast(*window, window->server_address_saved_text());
                },
                [window = runtime.root_handle()] {
                    if (window) window->set_server_check_busy(false);
                });
        });
}

}  // namespace

void refresh_diagnostics_page(NativeRuntime& runtime) {
    // The printer page's role cards tell the same states as the diagnostics cards.
    const int page = runtime.root().current_page();
    if (runtime.services && (page == kDiagnosticsPage || page == kPrinterSettingsPage))
        start_load(runtime, kDeviceCheck, false);
}

void poll_server_sync(NativeRuntime& runtime) {
    if (runtime.services) start_load(runtime, kServerCheck, false);
}

void install_device_settings_handlers(NativeRuntime& runtime) {
    install_scale_handlers(runtime);
    install_server_handlers(runtime);
    install_page_load(runtime, u"poll_devices", kDeviceCheck);
    RootState& root = runtime.root();
    QObject::connect(&root, &RootState::language_applied, &runtime.connections, [&runtime] {
        auto& shown = runtime.shown_device_check;
        if (!shown) return;
        // A status line written since (a check running or failed) is newer than the cards.
        RootState& ui = runtime.root();
        show_device_cards(ui, *shown, ui.diagnostics_status() == shown->status);
    });
}

}  // namespace native_runtime
