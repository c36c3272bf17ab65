/*
 * Keeps the settings of the three label printers and a few station options, cached in
 * PersistedState and stored in one JSON file. Whatever comes in, from disk or from a caller, is
 * first laid over the defaults and normalised. Only changes made through a save or an update must
 * then pass the full checks; a stored file is merely inspected for wrong types, and a restore is
 * not checked. Single-option setters go through update_printer_config, so they share its reading,
 * checking and writing.
 */
#include "core/persisted/printer_config.h"

#include "core/persisted/json_files.h"
#include "core/persisted/validation.h"
#include "platform/fs/fs.h"

#include <cctype>
#include <filesystem>
#include <initializer_list>

namespace persisted {
namespace {

// Ties a printer's member name in the settings to the id and name its default device gets.
struct Role {
    std::string_view key, default_id, default_name;
};
// Defaults, normalising, the checks of a save and the inspection of a stored file loop over this
// table, so a role added here is covered by all four.
constexpr Role kRoles[] = {
    {"packPrinter", "pack_default", "Pack Printer"},
    {"boxPrinter", "box_default", "Box Printer"},
    {"palletPrinter", "pallet_default", "Pallet Printer"},
};

// Compares as double, so a stored 58 and 58.0 both match. A missing member or one of another type,
// such as the text "58", does not.
bool number_equal(const json::Json& device, const char* key, double expected) {
    auto it = device.find(key);
    return it != device.end() && it->is_number() && it->get<double>() == expected;
}

// Strips blanks at both ends and lowers A to Z only: " EOF " gives "eof". The casts to unsigned
// char matter because std::isspace is undefined for negative values, which bytes above 127 can be
// where char is signed.
std::string trimmed_lower(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    std::string out = s.substr(begin, end - begin);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Edits the device in place and changes nothing on a second run, so it can be applied on loading
// and again on saving. The size is dropped only when both sides match: 58 x 60 stays as it is.
void normalize_device(json::Json& device) {
    // 58 x 40 mm is the built-in label size; stored, it would pin a size the printer's
    // profile should decide.
    if (number_equal(device, "widthMm", 58) && number_equal(device, "heightMm", 40)) {
        device.erase("widthMm");
        device.erase("heightMm");
    }
    // Dropped whatever its value, so it disappears from the file with the next save.
    device.erase("persistentConnection");
    // A text is tidied or, if unknown, removed: " Stream" becomes "stream" and "none" is erased. A
    // value that is no text stays, so that check_device can refuse it instead of it vanishing
    // unnoticed.
    if (auto it = device.find("tcpJobBoundary"); it != device.end() && it->is_string()) {
        std::string boundary = trimmed_lower(it->get<std::string>());
        if (boundary == "eof" || boundary == "stream") {
            *it = boundary;
        } else {
            device.erase(it);
        }
    }
}

// Expects a config that is already normalised and stops at the first fault, so the caller learns
// of one problem at a time. Members not named here pass unchecked and are kept.
common::Status check_device(const json::Json& config, std::string_view role) {
    if (auto s = require_member(config, role, "printer config"); !s) return s;
    // The member check above has to run first, as operator[] on a const object needs an existing
    // key.
    const json::Json& device = config[std::string(role)];
    if (auto s = require_object(device, role); !s) return s;
    if (auto s = require_string_member(device, "id"); !s) return s;
    if (auto s = require_boolean(device, "active"); !s) return s;
    if (auto s = require_string_member(device, "name"); !s) return s;
    if (auto s = require_string(device, "connection", {"tcp", "serial", "windows_driver"}); !s) {
        return s;
    }
    if (auto s = require_string(device, "protocol",
                                {"zpl", "tspl", "epl", "cpcl", "dpl", "sbpl", "image", "browser"});
        !s) {
        return s;
    }
    if (auto s = optional_one_of(device, "compatibilityMode", {"auto", "advanced", "compatible"});
        !s) {
        return s;
    }
    for (std::string_view key :
         {"detectedProfileId", "detectedEndpointKey", "ip", "serialPort", "driverName"}) {
        if (auto s = optional_string(device, key); !s) return s;
    }
    for (std::string_view key : {"detectedProfileAt", "port", "baudRate", "dpi", "widthMm",
                                 "heightMm", "darkness", "printSpeed", "gapMm"}) {
        if (auto s = optional_number(device, key); !s) return s;
    }
    if (auto s = optional_one_of(device, "ramCache", {"on", "off", "auto"}); !s) return s;
    if (auto s = optional_boolean(device, "z64"); !s) return s;
    // After normalising, a text here is one of the two, so this check catches values of other
    // types.
    return optional_one_of(device, "tcpJobBoundary", {"eof", "stream"});
}

}  // namespace

// The connection and protocol are among those check_device accepts, so an untouched default can be
// saved. No driver name, address or serial port is set, which is why pallet_printer_configured
// answers false for it.
json::Json default_printer_device(std::string_view id, std::string_view name) {
    return {{"id", id},
            {"active", false},
            {"name", name},
            {"connection", "windows_driver"},
            {"protocol", "image"},
            {"compatibilityMode", "auto"},
            {"port", 9100},
            {"baudRate", 9600},
            {"dpi", 203}};
}

// The result has all three roles and all three station options, even for an absent value. A stored
// role replaces its default device whole: {"packPrinter": {"active": true}} leaves that printer
// without id and name, which loading tolerates and check_device refuses.
json::Json normalize_printer_config(const std::optional<json::Json>& value) {
    json::Json defaults = json::Json::object();
    for (const Role& role : kRoles) {
        defaults[std::string(role.key)] =
            default_printer_device(role.default_id, role.default_name);
    }
    defaults["autoPrintOnStable"] = true;
    defaults["serverIp"] = "";
    defaults["language"] = "ru";
    json::Json config = overlay_json_object(std::move(defaults), value);
    for (const Role& role : kRoles) {
        json::Json& device = config[std::string(role.key)];
        // A role that is not an object is left alone for the later checks to report.
        if (device.is_object()) normalize_device(device);
    }
    return config;
}

// The file is read, and a warning about it logged, only when the cache has to be filled.
json::Json load_printer_config(const PersistedState& state) {
    return state.printer_config_cache().get_or_load(
        [&] { return normalize_printer_config(read_settings_file(state, kPrinterConfigFile)); });
}

namespace {

using JsonCheck = bool (json::Json::*)() const noexcept;

// The first of `keys` that `object` holds with another type than `check` accepts.
std::optional<std::string> printer_wrong_member(const json::Json& object, const std::string& prefix,
                                                std::initializer_list<const char*> keys,
                                                JsonCheck check, const char* wanted) {
    // A missing key is fine, but a null one is not, since null is neither text, number nor
    // boolean. With prefix "packPrinter." and a text in "port", the answer is "packPrinter.port
    // must be a number".
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !((*it).*check)()) return prefix + key + " must be " + wanted;
    }
    return std::nullopt;
}

// Only the types of what the station reads: a stored file is never held to the full checks
// of a save, which would call a hand-written file with a missing printer name damaged.
std::optional<std::string> stored_printer_config_problem(const json::Json& config) {
    if (!config.is_object()) return "printer config must be a JSON object";
    for (const Role& role : kRoles) {
        const auto it = config.find(role.key);
        // A missing role is no problem: normalising gives it the default device.
        if (it == config.end()) continue;
        const std::string prefix = std::string(role.key) + ".";
        if (!it->is_object()) return std::string(role.key) + " must be a JSON object";
        if (auto wrong = printer_wrong_member(
                *it, prefix,
                {"id", "name", "connection", "protocol", "ip", "serialPort", "driverName"},
                &json::Json::is_string, "a string"))
            return wrong;
        if (auto wrong = printer_wrong_member(*it, prefix, {"active", "z64"},
                                              &json::Json::is_boolean, "a boolean"))
            return wrong;
        if (auto wrong = printer_wrong_member(*it, prefix, {"port", "baudRate", "dpi"},
                                              &json::Json::is_number, "a number"))
            return wrong;
    }
    if (auto wrong = printer_wrong_member(config, "", {"autoPrintOnStable"},
                                          &json::Json::is_boolean, "a boolean"))
        return wrong;
    return printer_wrong_member(config, "", {"serverIp", "language"}, &json::Json::is_string,
                                "a string");
}

}  // namespace

// Reads the file on each call, while the config comes from the cache once that is filled. The
// problem therefore describes the file as it is now, and the config what the station works with.
PrinterConfigRead read_printer_config(const PersistedState& state) {
    SettingsFileRead read = read_settings_document(state, kPrinterConfigFile);
    // Types are inspected only in a document that could be read, so the reader's own cause is not
    // overwritten. A missing file has no value and gives no problem.
    if (!read.problem && read.value) {
        if (auto cause = stored_printer_config_problem(*read.value))
            read.problem = SettingsFileProblem{std::string(kPrinterConfigFile), *cause};
    }
    json::Json config = state.printer_config_cache().get_or_load(
        [&] { return normalize_printer_config(read.value); });
    return {std::move(config), std::move(read.problem)};
}

namespace {

// The candidate normalised, once every role and station option passed its check.
common::Result<json::Json> checked_printer_config(const json::Json& candidate) {
    // Normalising a non-object would save the pure defaults and wipe all three printers.
    if (auto s = require_object(candidate, "printer config"); !s) return std::unexpected(s.error());
    // Normalising comes before the checks, so a role the candidate lacks gets its default device
    // instead of being refused, and an unknown tcpJobBoundary text is gone before check_device
    // looks.
    json::Json config = normalize_printer_config(candidate);
    for (const Role& role : kRoles) {
        if (auto s = check_device(config, role.key); !s) return std::unexpected(s.error());
    }
    if (auto s = require_boolean(config, "autoPrintOnStable"); !s)
        return std::unexpected(s.error());
    if (auto s = require_string_member(config, "serverIp"); !s) return std::unexpected(s.error());
    if (auto s = require_string_member(config, "language"); !s) return std::unexpected(s.error());
    return config;
}

// Sets one station option in the stored settings without touching the rest of the file.
common::Result<json::Json> store_station_option(const PersistedState& state, std::string_view key,
                                                const json::Json& value) {
    // Goes through the update so that the other options come from the current settings. The answer
    // is the whole config as stored, not just the option.
    return update_printer_config(state, [&](json::Json config) -> common::Result<json::Json> {
        config[std::string(key)] = value;
        return config;
    });
}

}  // namespace

// Writes and caches the normalised config, not the candidate itself, so the file can differ from
// what the caller passed: a 58 x 40 size is left out.
common::Status save_printer_config(const PersistedState& state, const json::Json& candidate) {
    auto config = checked_printer_config(candidate);
    if (!config) return std::unexpected(config.error());
    return state.printer_config_cache().store(
        *config, [&] { return write_json_atomic(state.file(kPrinterConfigFile), *config); });
}

common::Status restore_printer_config_file(const PersistedState& state,
                                           const std::optional<std::string>& bytes) {
    const std::filesystem::path path = state.file(kPrinterConfigFile);
    auto restored = state.printer_config_cache().update(
        [] { return json::Json(); },
        [&](json::Json) -> common::Result<json::Json> {
            std::optional<json::Json> value;
            if (bytes) {
                if (auto parsed = json::parse(*bytes)) value = std::move(*parsed);
            }
            // The cache gets the normalised form while the disk gets the exact bytes. A file
            // holding "persistentConnection" keeps it on disk, but readers of the cache do not see
            // it. Bytes that do not parse leave the defaults in the cache.
            return normalize_printer_config(value);
        },
        [&](const json::Json&) -> common::Status {
            if (bytes) return platform::fs::write_file_atomic(path, *bytes);
            std::error_code ec;
            // An already missing file sets no error, so only a real failure to remove it is
            // reported.
            std::filesystem::remove(path, ec);
            if (ec) return common::fail("failed to remove " + path.string(), ec.message());
            return {};
        });
    if (!restored) return std::unexpected(restored.error());
    return {};
}

// Runs in three steps: obtain the current settings, change and check them, write them. An error
// from the change or from a check ends the update before the file is written.
common::Result<json::Json> update_printer_config(
    const PersistedState& state,
    const std::function<common::Result<json::Json>(json::Json)>& change) {
    return state.printer_config_cache().update(
        [&] { return normalize_printer_config(read_settings_file(state, kPrinterConfigFile)); },
        [&](json::Json config) -> common::Result<json::Json> {
            // The change receives the whole config and must return the whole of it: a role or
            // option it leaves out is filled from the defaults, not from the earlier settings.
            auto changed = change(std::move(config));
            if (!changed) return std::unexpected(changed.error());
            return checked_printer_config(*changed);
        },
        [&](const json::Json& config) {
            return write_json_atomic(state.file(kPrinterConfigFile), config);
        });
}

common::Result<json::Json> store_server_ip(const PersistedState& state,
                                           const std::string& address) {
    return store_station_option(state, "serverIp", address);
}

// Takes JSON rather than text, so a caller may pass on a value as received; checked_printer_config
// refuses one that is not a string.
common::Result<json::Json> store_language(const PersistedState& state, const json::Json& language) {
    return store_station_option(state, "language", language);
}

namespace {

// An empty text counts as not set, the same as a missing member.
bool non_empty_text(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

}  // namespace

// Tells whether the pallet printer has the one setting its connection needs to be reached. Whether
// the printer is marked active plays no part.
bool pallet_printer_configured(const PersistedState& state) {
    const json::Json config = load_printer_config(state);
    auto printer = config.find("palletPrinter");
    if (printer == config.end() || !printer->is_object()) return false;
    auto connection = printer->find("connection");
    const std::string kind = connection != printer->end() && connection->is_string()
                                 ? connection->get<std::string>()
                                 : "";
    if (kind == "serial") return non_empty_text(*printer, "serialPort");
    if (kind == "tcp") return non_empty_text(*printer, "ip");
    // Covers "windows_driver" and also a missing or unknown connection, so a stored printer that
    // gives only a driver name still counts as configured.
    return non_empty_text(*printer, "driverName");
}

}  // namespace persisted
