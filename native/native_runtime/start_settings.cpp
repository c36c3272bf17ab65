#include "native/native_runtime/start_settings.h"

namespace native_runtime {

bool printer_config_usable(const nlohmann::json& config) {
    if (!config.is_object()) return false;
    auto active = config.find("active");
    auto connection = config.find("connection");
    return active != config.end() && active->is_boolean() && active->get<bool>() &&
           connection != config.end() && connection->is_string() &&
           !connection->get<std::string>().empty();
}

Settings start_settings(const nlohmann::json& printers, nlohmann::json scale,
                        const Switches& switches) {
    Settings settings;
    settings.scale = std::move(scale);
    if (!printers.is_object()) return settings;
    if (auto it = printers.find("language"); it != printers.end() && it->is_string()) {
        const std::string code = it->get<std::string>();
        if (code == "en" || code == "de" || code == "uk") {
            settings.language = QString::fromStdString(code);
        }
    }
    if (auto it = printers.find("autoPrintOnStable"); it != printers.end() && it->is_boolean()) {
        settings.auto_print = it->get<bool>();
    }
    if (switches.printer_host_override) {
        // The host override prints to a virtual ZPL printer, which is always set up.
        settings.pack_printer_usable = true;
    } else if (auto it = printers.find("packPrinter"); it != printers.end()) {
        settings.pack_printer_usable = printer_config_usable(*it);
    }
    return settings;
}

}  // namespace native_runtime
