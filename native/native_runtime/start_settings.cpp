/*
 * Judges the stored scale and printer documents and derives the start values from them. The two
 * problem functions read a file through read_stored and return the first complaint as text, with
 * nullopt both for a missing file and for one that passes. start_settings works on documents
 * already in memory and is lenient instead: a value of the wrong type is passed over and the
 * default in Settings stays. Both sides go by the JSON type of a value before reading it, so a
 * wrong type leads to a message or a default, not to an exception.
 */
#include "native/native_runtime/start_settings.h"

#include "core/persisted/json_files.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"

#include <initializer_list>

namespace native_runtime {

namespace {

// The type is tested before get, which would throw on a number or null. A text of blanks alone
// counts as absent: "  " gives false, " usb" gives true.
bool names_text(const nlohmann::json& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_string() &&
           it->get<std::string>().find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

// The stored document, or the reader's error; none when the file is missing.
std::optional<std::string> read_stored(const std::filesystem::path& path,
                                       std::optional<nlohmann::json>& stored) {
    auto read = persisted::read_json_file(path);
    if (!read) return read.error().text;
    stored = std::move(*read);
    return std::nullopt;
}

using JsonCheck = bool (nlohmann::json::*)() const noexcept;

// The first of `keys` that `object` holds with another type than `check` accepts.
std::optional<std::string> wrong_member(const nlohmann::json& object, const std::string& prefix,
                                        std::initializer_list<const char*> keys, JsonCheck check,
                                        const char* wanted) {
    // Goes by the order of `keys`, not of the file, so with several wrong values the earliest in
    // the list is named.
    for (const char* key : keys) {
        const auto it = object.find(key);
        // An absent key passes, but a key holding null does not. With prefix "packPrinter." and a
        // "port" of "9100" the result is "packPrinter.port must be a number".
        if (it != object.end() && !((*it).*check)()) return prefix + key + " must be " + wanted;
    }
    return std::nullopt;
}

// Checks types only, not ranges or meaning. The printer roles come first, each with its strings,
// then booleans, then numbers; the top-level members follow, so one message is returned even when
// several values are wrong.
std::optional<std::string> printer_document_problem(const nlohmann::json& config) {
    if (!config.is_object()) return "printer config must be a JSON object";
    for (const char* role : {"packPrinter", "boxPrinter", "palletPrinter"}) {
        const auto it = config.find(role);
        // A role may be left out, while one that is present must be an object, so null is refused.
        if (it == config.end()) continue;
        const std::string prefix = std::string(role) + ".";
        if (!it->is_object()) return std::string(role) + " must be a JSON object";
        if (auto wrong = wrong_member(
                *it, prefix,
                {"id", "name", "connection", "protocol", "ip", "serialPort", "driverName"},
                &nlohmann::json::is_string, "a string"))
            return wrong;
        if (auto wrong = wrong_member(*it, prefix, {"active", "z64"}, &nlohmann::json::is_boolean,
                                      "a boolean"))
            return wrong;
        if (auto wrong = wrong_member(*it, prefix, {"port", "baudRate", "dpi"},
                                      &nlohmann::json::is_number, "a number"))
            return wrong;
    }
    if (auto wrong = wrong_member(config, "", {"autoPrintOnStable"}, &nlohmann::json::is_boolean,
                                  "a boolean"))
        return wrong;
    return wrong_member(config, "", {"serverIp", "language"}, &nlohmann::json::is_string,
                        "a string");
}

}  // namespace

std::optional<std::string> scale_config_problem(const std::filesystem::path& data_dir) {
    std::optional<nlohmann::json> stored;
    if (auto error = read_stored(data_dir / persisted::kScaleConfigFile, stored)) return error;
    if (!stored) return std::nullopt;
    // Checked ahead of the overlay, so a list or a bare number gets this message and is not laid
    // over the defaults.
    if (!stored->is_object()) return "scale config must be a JSON object";
    // The stored values are laid over the defaults before validation, so a file naming only some
    // settings is judged together with the defaults for the rest.
    auto checked = persisted::validate_scale_config(
        persisted::overlay_json_object(persisted::default_scale_config(), stored));
    if (!checked) return checked.error().text;
    return std::nullopt;
}

std::optional<std::string> printer_config_problem(const std::filesystem::path& data_dir) {
    std::optional<nlohmann::json> stored;
    if (auto error = read_stored(data_dir / persisted::kPrinterConfigFile, stored)) return error;
    if (!stored) return std::nullopt;
    return printer_document_problem(*stored);
}

bool printer_config_usable(const nlohmann::json& config) {
    if (!config.is_object()) return false;
    const auto active = config.find("active");
    // Only a boolean false switches the printer off; an absent "active" or one of another type
    // does not.
    if (active != config.end() && active->is_boolean() && !active->get<bool>()) return false;
    return names_text(config, "connection") || names_text(config, "type");
}

Settings start_settings(const nlohmann::json& printers, nlohmann::json scale,
                        const Switches& switches) {
    Settings settings;
    // Set before the check of `printers`, so the scale configuration is kept even when the printer
    // document is no object.
    settings.scale = std::move(scale);
    if (!printers.is_object()) return settings;
    if (auto it = printers.find("language"); it != printers.end() && it->is_string()) {
        const std::string code = it->get<std::string>();
        // The match is exact, so "EN" or "fr" keeps the default language.
        if (code == "en" || code == "de" || code == "uk") {
            settings.language = QString::fromStdString(code);
        }
    }
    if (auto it = printers.find("autoPrintOnStable"); it != printers.end() && it->is_boolean()) {
        settings.auto_print = it->get<bool>();
    }
    // The override is asked first and skips "packPrinter" altogether, even an inactive one.
    // Without it, a missing "packPrinter" leaves the printer unusable.
    if (switches.printer_host_override) {
        // The host override prints to a virtual ZPL printer, which is always set up.
        settings.pack_printer_usable = true;
    } else if (auto it = printers.find("packPrinter"); it != printers.end()) {
        settings.pack_printer_usable = printer_config_usable(*it);
    }
    return settings;
}

}  // namespace native_runtime
