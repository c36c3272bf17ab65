/*
 * Turns the station's settings files and start switches into one Settings value.
 * read_start_settings does the file reading and notes damaged files; start_settings then picks the
 * values out of the JSON, keeping a default wherever a key is missing or has the wrong type.
 */
#include "native/native_runtime/frame/start_settings.h"

#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "core/station/saved_scale.h"

#include <optional>

namespace native_runtime {

namespace {

// A key that is missing, not a string or only blanks counts as not named, so `"type": "  "` does
// not make a printer usable.
bool names_text(const nlohmann::json& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_string() &&
           it->get<std::string>().find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

}  // namespace

bool printer_config_usable(const nlohmann::json& config) {
    if (!config.is_object()) return false;
    const auto active = config.find("active");
    // Only a boolean false switches the printer off; a missing "active" or one of another type
    // leaves it on.
    if (active != config.end() && active->is_boolean() && !active->get<bool>()) return false;
    return names_text(config, "connection") || names_text(config, "type");
}

Settings start_settings(const nlohmann::json& printers, nlohmann::json scale,
                        const Switches& switches) {
    Settings settings;
    settings.scale = std::move(scale);
    if (!printers.is_object()) return settings;
    if (auto it = printers.find("language"); it != printers.end() && it->is_string()) {
        const std::string code = it->get<std::string>();
        // Exact match: "EN" or "en-US" keeps the default language.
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

Settings read_start_settings(const std::filesystem::path& data_dir, const Switches& switches) {
    // Read-only: the back end opens its own handle on the same files afterwards.
    persisted::PersistedState files(data_dir);
    // A scale named by a switch leaves the scale file unread, so `scale` stays empty and the file
    // can neither set no_scale nor be reported as damaged.
    const bool scale_file_used = switches.scale_override.is_null();
    auto printers = persisted::read_printer_config(files);
    std::optional<station::SavedScale> scale;
    if (scale_file_used) scale = station::saved_scale_config(files);
    Settings settings = start_settings(
        printers.config, scale ? scale->config.value_or(nlohmann::json()) : switches.scale_override,
        switches);
    // True only when the file was read and gave no configuration; settings.scale is null JSON
    // then.
    settings.no_scale = scale && !scale->config;
    // Both readers fall back quietly; the operator must learn that the station does not run
    // on the settings they made.
    if (scale && scale->problem) settings.damaged.push_back(*scale->problem);
    if (printers.problem) settings.damaged.push_back(*printers.problem);
    return settings;
}

}  // namespace native_runtime
