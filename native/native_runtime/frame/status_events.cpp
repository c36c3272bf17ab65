// The back end's events that the header and the rail show: the scale's connection, the
// server's state, a printer transport failure, and the data that changed under the station.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"

namespace native_runtime {

namespace {

std::string payload_text(const nlohmann::json& payload, const char* key) {
    const nlohmann::json* value = &payload;
    if (key) {
        if (!payload.is_object()) return {};
        const auto it = payload.find(key);
        if (it == payload.end()) return {};
        value = &*it;
    }
    return value->is_string() ? value->get<std::string>() : std::string();
}

// Changed printer settings show on the page that displays them. An edit in progress is never
// overwritten: the operator is told and decides between reloading and saving.
void printer_config_changed(NativeRuntime& runtime) {
    auto& root = runtime.root();
    if (root.current_page() == kDiagnosticsPage) {
        refresh_diagnostics_page(runtime);
    } else if (root.current_page() == kPrinterSettingsPage) {
        if (root.printer_settings_dirty() || root.editor_open()) {
            root.set_settings_status(
                QStringLiteral("Конфигурация изменилась извне · нажмите ОБНОВИТЬ или СОХРАНИТЬ"));
        } else {
            root.reset_printer_settings();
        }
    }
}

// While the scale is gone no load can print by itself: the automatic print's line says so
// until the scale is back, and then says again where the automatic print stands.
void show_scale_on_auto_print_line(NativeRuntime& runtime, bool connected) {
    auto& root = runtime.root();
    const bool said = root.auto_print_status() == root.auto_print_scale_lost_text() ||
                      root.auto_print_status() == root.auto_print_no_scale_text();
    if (!connected) {
        if (root.auto_print_enabled())
            root.show_text("auto_print_status", u"auto_print_scale_lost_text");
    } else if (said) {
        root.set_auto_print_status(QString());
        show_auto_print_state(runtime);
    }
}

// A scale gone sent no weight since: the figures show none rather than its last one.
void show_no_weight(weighing::RootState& root) {
    root.set_weight_text(QStringLiteral("—"));
    root.set_net_weight_text(QStringLiteral("—"));
    root.set_weight_stable(false);
}

}  // namespace

bool apply_status_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event) {
    auto& root = runtime.root();
    const std::string& name = event.name;
    if (name == "scale-status") {
        const std::string status = payload_text(event.payload, nullptr);
        const bool connected = status == "connected";
        // A scale that went away says nothing more of its load: none is offered again from its
        // last reading.
        if (!connected) {
            runtime.last_reading.reset();
            show_no_weight(root);
        }
        root.set_scale_connected(connected);
        root.show_text("scale_status_line", connected ? u"scale_connected_text"
                                            : status == "connecting" || status == "reconnecting"
                                                ? u"scale_chip_connecting_text"
                                                : u"scale_offline_text");
        show_scale_on_auto_print_line(runtime, connected);
        // Back: the warning that it had dropped is over.
        if (connected) root.withdraw_notice(QStringLiteral("notice_scale_text"));
    } else if (name == "scale-error") {
        runtime.last_reading.reset();
        show_no_weight(root);
        // The error of a connected scale is news; those of its reconnection attempts are not,
        // and the chip keeps saying the scale is away instead of flickering between the two.
        if (root.scale_connected()) root.show_text("scale_status_line", u"scale_chip_error_text");
        root.set_scale_connected(false);
        show_scale_on_auto_print_line(runtime, false);
        // The station connects again by itself; the operator has nothing to answer, and a
        // dialog would hold every load back until someone tapped it away.
        const bool text = event.payload.is_string();
        // One warning for the whole drop, however many attempts fail, until the scale is back.
        show_notice(root, QStringLiteral("notice_scale_text"),
                    AttentionText{root.table_text(u"notice_scale_text"),
                                  text ? screen_text(event.payload.get<std::string>()) : QString()},
                    true);
    } else if (name == "server-status-updated") {
        // A pushed synchronisation only says that someone reached this station, not that its
        // configured server answers (there may be none): the rail follows the station's own
        // look at that server.
        if (payload_text(event.payload, "source") == "ingress") return true;
        const bool connected = payload_text(event.payload, "status") == "connected";
        root.set_server_online(connected);
        root.set_sync_status_text(connected ? QStringLiteral("Сервер: подключен")
                                            : QStringLiteral("Сервер: недоступен"));
    } else if (name == "printer-status-update") {
        const std::string status = payload_text(event.payload, "status");
        if (status == "error" || status == "failed" || status == "unreachable") {
            // A delivery failed: the chip says so at once, and an answer to a status query asked
            // before it is older news that must not paint it ready again. The printer is then
            // asked anew, so the chip ends on its own answer after the failure in every run.
            (void)runtime.printer_chip.admit(runtime.printer_chip.take());  // always admitted
            root.set_printer_ready(false);
            root.show_text("printer_status_text", u"printer_chip_error_text");
            spawn_pack_printer_status(runtime);
            // During a logout the road that sent the label tells its outcome to whose label it
            // is; this bare line would stand over the next login.
            if (!runtime.logout && !runtime.after_logout)
                show_alert(root, root.printer_transport_error_text());
        }
    } else if (name == "printer-status-answers-lost") {
        // Told once by the printers, after the label's own outcome: beneath an alert already
        // shown (that label's), or on its own. Its labels stay unconfirmed until a printer check.
        const QString text = root.printer_answers_lost_text();
        if (root.alert_visible())
            root.set_alert_detail_text(root.alert_detail_text().isEmpty()
                                           ? text
                                           : root.alert_detail_text() + QStringLiteral("\n") +
                                                 text);
        else
            show_alert(root, text);
    } else if (name == "sync-complete") {
        show_toast(root, root.server_data_applied_text());
    } else if (name == "data-updated" || name == "print-jobs-updated") {
        spawn_workstation_load(runtime, true, false, std::nullopt);
    } else if (name == "printer-config-updated") {
        spawn_workstation_load(runtime, false, true, std::nullopt);
        printer_config_changed(runtime);
    } else {
        return false;
    }
    return true;
}

}  // namespace native_runtime
