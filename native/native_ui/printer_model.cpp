#include "native/native_ui/printer_model.h"

#include "core/persisted/printer_config.h"
#include "core/scale/ports.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/printer_form.h"
#include "native/native_ui/station_state.h"

#include <cmath>

namespace native_ui {

const PrinterRoleInfo kPrinterRoles[3] = {
    {"packPrinter", "pack", "Этикетка упаковки", "Отдельная потребительская упаковка"},
    {"boxPrinter", "box", "Этикетка короба", "Групповая транспортная упаковка"},
    {"palletPrinter", "pallet", "Паллетный лист", "Рулонный или обычный листовой принтер"},
};

namespace {

std::string text_or(const json::Json& object, const char* key, std::string fallback) {
    const json::Json& v = member(object, key);
    return v.is_string() ? v.get<std::string>() : fallback;
}

std::optional<double> decimal(const json::Json& value) {
    const double missing = std::nan("");
    const double read = json_f64(value, missing);
    if (std::isnan(read) && !(value.is_number())) return std::nullopt;
    return read;
}

std::string profile_of(const json::Json& role_object) {
    const std::string language = printer_language(role_object);
    if (language.empty()) return "windows-driver";
    const json::Json& mode = member(role_object, "compatibilityMode");
    if (mode == "compatible") return default_profile_id(language);
    if (mode == "advanced") {
        if (language == "tspl") return "tspl2-full";
        if (language == "zpl") return "zpl-full";
        return default_profile_id(language);
    }
    // A detected profile belongs to the printer it was detected on.
    const json::Json& detected = member(role_object, "detectedProfileId");
    if (member(role_object, "detectedEndpointKey") == printer_endpoint_key(role_object) &&
        detected.is_string())
        return detected.get<std::string>();
    return default_profile_id(language);
}

}  // namespace

std::string printer_language(const json::Json& role_object) {
    const json::Json& protocol = member(role_object, "protocol");
    if (!protocol.is_string()) return "";
    const std::string p = protocol.get<std::string>();
    if (p == "zpl" || p == "epl" || p == "dpl" || p == "tspl" || p == "cpcl" || p == "sbpl")
        return p;
    if (p == "image") return "zpl";
    return "";
}

std::string default_profile_id(std::string_view language) {
    if (language == "zpl") return "generic-zpl-safe";
    if (language == "tspl") return "generic-tspl-safe";
    if (language == "epl") return "generic-epl-raster";
    if (language == "cpcl") return "generic-cpcl-raster";
    if (language == "dpl") return "generic-dpl-raster";
    if (language == "sbpl") return "generic-sbpl-raster";
    return "windows-driver";
}

PrinterRoleSettings printer_settings_model(const json::Json& settings, std::string_view role,
                                           std::string_view caption, std::string_view description) {
    const json::Json& object = member(settings, std::string(role).c_str());
    PrinterRoleSettings out;
    out.role = role;
    out.caption = caption;
    out.description = description;
    out.id = text_or(object, "id", out.role);
    out.name = text_or(object, "name", out.caption);
    out.active = member(object, "active").is_boolean() && member(object, "active").get<bool>();
    out.connection = text_or(object, "connection", "windows_driver");
    out.protocol = text_or(object, "protocol", "image");
    out.compatibilityMode = text_or(object, "compatibilityMode", "auto");
    out.profile_id = profile_of(object);
    out.connection_text = printer_endpoint_text(object);
    out.ip = text_or(object, "ip", "");
    out.port = json_i64(member(object, "port")).value_or(9100);
    out.serialPort = text_or(object, "serialPort", "");
    out.baudRate = json_i64(member(object, "baudRate")).value_or(9600);
    out.driverName = text_or(object, "driverName", "");
    out.dpi = printer_dpi_class(member(object, "dpi"));
    out.ramCache = text_or(object, "ramCache", "auto");
    out.z64 = member(object, "z64").is_boolean() && member(object, "z64").get<bool>();
    out.darkness = decimal(member(object, "darkness"));
    out.printSpeed = decimal(member(object, "printSpeed"));
    out.gapMm = decimal(member(object, "gapMm"));
    out.widthMm = decimal(member(object, "widthMm"));
    out.heightMm = decimal(member(object, "heightMm"));
    return out;
}

bool auto_print_on_stable(const json::Json& settings) {
    const json::Json& value = member(settings, "autoPrintOnStable");
    if (value.is_boolean()) return value.get<bool>();
    return value != "false";
}

PrinterSettingsModel printer_roles_model_of(
    const json::Json& settings, const common::Result<std::vector<DeviceOption>>& printers,
    const common::Result<std::vector<DeviceOption>>& ports) {
    PrinterSettingsModel model;
    for (const PrinterRoleInfo& role : kPrinterRoles)
        model.roles.push_back(
            printer_settings_model(settings, role.key, role.caption, role.description));
    std::string warnings;
    const auto warn = [&](const std::string& text) {
        if (!warnings.empty()) warnings += " · ";
        warnings += text;
    };
    if (printers) {
        model.windows_printers = *printers;
    } else {
        warn("Windows: " + printers.error().text);
    }
    if (ports) {
        model.serial_ports = *ports;
    } else {
        warn("Serial: " + ports.error().text);
    }
    model.status = warnings.empty() ? kDevicesRefreshed : warnings;
    model.autoPrintOnStable = auto_print_on_stable(settings);
    return model;
}

common::Result<PrinterSettingsModel> printer_roles_model(const ProductionServices& services) {
    if (!services.station || !services.station->persisted())
        return common::fail("production persisted state is not configured");
    const json::Json settings = persisted::load_printer_config(*services.station->persisted());
    auto printers = installed_printers();
    auto ports = scale::list_serial_ports();
    common::Result<std::vector<DeviceOption>> printer_rows =
        printers ? common::Result<std::vector<DeviceOption>>(printer_options(*printers))
                 : common::Result<std::vector<DeviceOption>>(std::unexpected(printers.error()));
    common::Result<std::vector<DeviceOption>> port_rows =
        ports ? common::Result<std::vector<DeviceOption>>(serial_port_options(*ports))
              : common::Result<std::vector<DeviceOption>>(std::unexpected(ports.error()));
    return printer_roles_model_of(settings, printer_rows, port_rows);
}

}  // namespace native_ui
