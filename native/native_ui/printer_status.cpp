#include "native/native_ui/printer_status.h"

#include "core/persisted/printer_config.h"
#include "core/printer/model/device_config.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "native/native_ui/event_sink.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/printer_override.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <chrono>

namespace native_ui {

namespace {

std::string text_member(const json::Json& object, const char* key) {
    const json::Json& v = member(object, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The stored settings, or an error when the services have no data folder.
common::Result<json::Json> load_settings(const ProductionServices& services) {
    if (!services.station || !services.station->persisted()) return common::fail(kNoPersisted);
    return persisted::load_printer_config(*services.station->persisted());
}

}  // namespace

bool printer_configured(const std::optional<json::Json>& config) {
    return config && member(*config, "active") != false;
}

common::Result<printer::PrintReceipt> probe_printer(printer::PrinterTransportState& printers,
                                                    const printer::SharedSink& sink,
                                                    const json::Json& config) {
    return printer::submit_probe(printers, sink, config);
}

PrinterStatusRow printer_status_text(printer::PrinterTransportState& printers,
                                     const printer::SharedSink& sink, const json::Json& settings,
                                     const PrinterRoleInfo& role) {
    PrinterStatusRow row;
    row.role = role.short_key;
    row.label = role.caption;
    const auto config = printer_probe_config(settings, role.key);
    if (!printer_configured(config)) {
        row.printer_name = "Не настроен";
        row.endpoint = row.protocol = row.connection = "—";
        row.status = "unconfigured";
        row.details = "Назначьте принтер в настройках";
        return row;
    }
    auto device = printer::parse_device_config(*config);
    auto report =
        // The printer check: it waits as long as the answer behind a label, so what it finds of
        // how the printer answers holds for its labels.
        device ? printer::query_printer_status(printers, sink, *device,
                                               printer::StatusWait::before_label)
               : common::Result<printer::PrinterStatusReport>(std::unexpected(device.error()));
    if (report) {
        row.printer_id = report->printer_id;
        row.printer_name = report->printer_name;
        row.endpoint = report->physical_key;
        row.protocol = report->protocol;
        row.connection = report->connection;
        row.status = report->status;
        for (const std::string& detail : report->details)
            row.details += (row.details.empty() ? "" : " · ") + detail;
        if (row.details.empty()) row.details = "Ответ без дополнительных данных";
        row.asked_at = report->queried_at_ms;
        row.status_answers = report->status_answers.value_or("");
        row.reachable = report->reachable;
        row.silent = report->status == "unknown" && report->response_bytes == 0;
        return row;
    }
    row.printer_id = text_member(*config, "id");
    row.printer_name = text_member(*config, "name");
    if (row.printer_name.empty()) row.printer_name = text_member(*config, "driverName");
    if (row.printer_name.empty()) row.printer_name = role.caption;
    row.endpoint = printer_endpoint_text(*config);
    row.protocol = text_member(*config, "protocol");
    if (row.protocol.empty()) row.protocol = "—";
    row.connection = text_member(*config, "connection");
    if (row.connection.empty()) row.connection = text_member(*config, "type");
    if (row.connection.empty()) row.connection = "—";
    row.status = "error";
    row.details = report.error().text;
    row.asked_at = now_ms();
    return row;
}

common::Result<json::Json> printer_readiness(const ProductionServices& services) {
    auto settings = load_settings(services);
    if (!settings) return std::unexpected(settings.error());
    json::Json results = json::Json::object();
    for (const PrinterRoleInfo& role : {kPrinterRoles[0], kPrinterRoles[1]}) {
        const auto config = printer_probe_config(*settings, role.key);
        std::string word = "unconfigured";
        if (printer_configured(config)) {
            // Nobody watches the start-up probe's events; the status rows report for it.
            word = probe_printer(*services.station->printers(), noop_event_sink(), *config)
                       ? "ready"
                       : "unreachable";
        }
        results[std::string(role.short_key)] = word;
    }
    return json::Json{{"ok", true},
                      {"staticFonts", 6},
                      {"backgroundMode", "inline-backend"},
                      {"results", results}};
}

common::Result<PrinterStatusRow> pack_printer_status(const ProductionServices& services) {
    auto settings = load_settings(services);
    if (!settings) return std::unexpected(settings.error());
    return printer_status_text(*services.station->printers(), services.station->events(), *settings,
                               kPrinterRoles[0]);
}

common::Result<std::vector<PrinterStatusRow>> printer_role_assignments(
    const ProductionServices& services) {
    auto settings = load_settings(services);
    if (!settings) return std::unexpected(settings.error());
    std::vector<PrinterStatusRow> rows;
    for (const PrinterRoleInfo& role : kPrinterRoles)
        rows.push_back(printer_status_text(*services.station->printers(),
                                           services.station->events(), *settings, role));
    return rows;
}

}  // namespace native_ui
