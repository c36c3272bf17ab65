#include "native/native_ui/printer_settings.h"

#include "core/persisted/printer_config.h"
#include "core/printer/model/device_config.h"
#include "core/printer/transport_state.h"
#include "native/native_ui/services.h"

#include <chrono>

namespace native_ui {
namespace {

bool has_persisted(const ProductionServices& services) {
    return services.station && services.station->persisted();
}

void announce_saved(const ProductionServices& services, const json::Json& saved) {
    if (auto printers = services.station->printers())
        printer::retain_configured_workers(*printers, saved);
    if (auto sink = services.station->events()) {
        sink->emit({"printer-config-updated", nlohmann::ordered_json::parse(saved.dump())});
        sink->log("printer", "INFO", "printer config persisted by native Native runtime");
    }
}

std::string joined_details(const std::vector<std::string>& details, const char* none) {
    std::string out;
    for (const std::string& d : details) {
        if (!out.empty()) out += " · ";
        out += d;
    }
    return out.empty() ? std::string(none) : out;
}

}  // namespace

common::Result<json::Json> validate_printer_settings(const ProductionServices& services,
                                                     const PrinterSettingsForm& form,
                                                     bool auto_print_on_stable, bool strict) {
    if (auto checked = check_printer_form(form, strict); !checked)
        return std::unexpected(checked.error());
    if (!has_persisted(services)) return common::fail(kNoPersisted);
    return merge_printer_form(persisted::load_printer_config(*services.station->persisted()), form,
                              auto_print_on_stable, strict);
}

common::Status save_printer_config(const ProductionServices& services, const json::Json& settings) {
    if (!has_persisted(services)) return common::fail(kNoPersisted);
    auto saved = persisted::update_printer_config(
        *services.station->persisted(),
        [&](json::Json) -> common::Result<json::Json> { return settings; });
    if (!saved) return std::unexpected(saved.error());
    announce_saved(services, *saved);
    return {};
}

common::Result<PrinterSettingsModel> save_printer_settings(const ProductionServices& services,
                                                           const PrinterSettingsForm& form,
                                                           bool auto_print_on_stable) {
    if (auto checked = check_printer_form(form, false); !checked)
        return std::unexpected(checked.error());
    if (!has_persisted(services)) return common::fail(kNoPersisted);
    // The form is merged into the settings as they are at the moment of the write, so a save
    // of another role or of the server address a moment earlier survives.
    auto saved =
        persisted::update_printer_config(*services.station->persisted(), [&](json::Json stored) {
            return merge_printer_form(std::move(stored), form, auto_print_on_stable, false);
        });
    if (!saved) return std::unexpected(saved.error());
    announce_saved(services, *saved);
    return printer_roles_model(services);
}

common::Result<PrinterDetection> detect_printer(const ProductionServices& services,
                                                const PrinterSettingsForm& form,
                                                bool auto_print_on_stable) {
    auto updated = validate_printer_settings(services, form, auto_print_on_stable, true);
    if (!updated) return std::unexpected(updated.error());
    if (!is_printer_role(form.role)) return common::fail("неизвестная роль принтера: " + form.role);
    if (!updated->contains(form.role)) return common::fail("отсутствует конфигурация " + form.role);
    const json::Json role = (*updated)[form.role];

    PrinterDetection detection;
    detection.role = form.role;
    detection.endpoint_key = printer_endpoint_key(role);
    detection.language = printer_language(role);
    detection.profile_id = default_profile_id(detection.language);
    detection.dpi = printer_dpi_class(role.contains("dpi") ? role["dpi"] : json::Json());

    bool bidirectional = false;
    auto config = printer::parse_device_config(role);
    common::Result<printer::PrinterStatusReport> report =
        config ? printer::query_printer_status(*services.station->printers(),
                                               services.station->events(), *config,
                                               printer::StatusWait::before_label)
               : common::Result<printer::PrinterStatusReport>(std::unexpected(config.error()));
    if (!report) {
        detection.status = "error";
        detection.details = report.error().text;
        return detection;
    }
    detection.status = report->status;
    detection.details = joined_details(report->details, "Транспорт доступен");
    detection.reachable = report->reachable;
    detection.status_answers = report->status_answers.value_or("");
    bidirectional = report->supports_bidirectional_status;
    if (!detection.reachable || detection.profile_id.empty()) return detection;

    // The form is merged again into the settings as stored at the moment of the write: the
    // printer answered for the form's endpoint, and another save may have landed meanwhile.
    auto saved = persisted::update_printer_config(
        *services.station->persisted(), [&](json::Json stored) -> common::Result<json::Json> {
            auto merged = merge_printer_form(std::move(stored), form, auto_print_on_stable, true);
            if (!merged) return merged;
            json::Json& object = (*merged)[form.role];
            if (!object.is_object())
                return common::fail("конфигурация " + form.role + " повреждена");
            object["detectedProfileId"] = detection.profile_id;
            object["detectedEndpointKey"] = detection.endpoint_key;
            object["detectedProfileAt"] = now_ms();
            if (form.connection == "tcp") {
                apply_tcp_job_boundary(*merged, detection.endpoint_key,
                                       tcp_job_boundary_for(form.ip, bidirectional));
            }
            return merged;
        });
    if (!saved) return std::unexpected(saved.error());
    announce_saved(services, *saved);
    detection.saved = true;
    return detection;
}

}  // namespace native_ui
