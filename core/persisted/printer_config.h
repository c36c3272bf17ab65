#pragma once
// "printer-config.json": one printer per role ("packPrinter", "boxPrinter", "palletPrinter")
// and the station options "autoPrintOnStable", "serverIp", "language". A role object is a
// printer device configuration plus its label generation settings; keys this module does not
// know stay as stored. Every load and save normalises the object first. Cached in
// PersistedState from the first load or save.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/json_files.h"
#include "core/persisted/state.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace persisted {

inline constexpr std::string_view kPrinterConfigFile = "printer-config.json";

// An inactive Windows-driver image printer: "id", "active" false, "name", "connection"
// "windows_driver", "protocol" "image", "compatibilityMode" "auto", "port" 9100, "baudRate"
// 9600, "dpi" 203.
json::Json default_printer_device(std::string_view id, std::string_view name);

// Overlays the value on the defaults (a role object replaces its default device whole), then
// per role: drops "widthMm" 58 with "heightMm" 40 (the built-in label size), drops
// "persistentConnection", and trims and lower-cases a text "tcpJobBoundary", dropping it
// unless it is "eof" or "stream". Never fails.
json::Json normalize_printer_config(const std::optional<json::Json>& value);

// The cached value, else the normalised file. Never fails; a file that cannot be read or
// parsed is logged as a warning.
json::Json load_printer_config(const PersistedState& state);

// What the station runs on (as load_printer_config gives it, kept in the cache when it was
// not there yet) and, when the file cannot be used as it stands, the reader's error or the
// first value of a wrong type among those the station reads ("packPrinter.port must be a
// number", "autoPrintOnStable must be a boolean"). Reads the file on every call, so a file
// damaged under a running station is found; warns nothing, since the caller tells the
// operator; never changes the file.
struct PrinterConfigRead {
    json::Json config;
    std::optional<SettingsFileProblem> problem;
};
PrinterConfigRead read_printer_config(const PersistedState& state);

// Refuses a candidate that is not an object ("printer config must be a JSON object"),
// normalises it, checks each role and the station options (first failure wins) and writes it;
// the cache follows only a successful write.
common::Status save_printer_config(const PersistedState& state, const json::Json& config);

// Puts printer-config.json back to exactly `bytes` (std::nullopt: no file, so the defaults),
// with the cache following a successful write. For a caller that kept the file aside and now
// returns it unchanged, whatever it holds.
common::Status restore_printer_config_file(const PersistedState& state,
                                           const std::optional<std::string>& bytes);

// Derives the new settings from the stored ones with `change` and saves them checked as
// save_printer_config does. The read, the change and the write happen under the settings
// lock, so a save in between is never undone; a failure of `change` writes nothing. Answers
// the saved object.
common::Result<json::Json> update_printer_config(
    const PersistedState& state,
    const std::function<common::Result<json::Json>(json::Json)>& change);
// A pallet printer names its target: the serial port, the TCP address or the driver.
bool pallet_printer_configured(const PersistedState& state);

// Sets "serverIp" to `address` as given in the stored settings, checks and saves them with
// every other key as stored, and answers the saved object. The read and the write happen
// under the settings lock, so a save in between is never undone.
common::Result<json::Json> store_server_ip(const PersistedState& state, const std::string& address);

// The same for "language" ("language must be a string").
common::Result<json::Json> store_language(const PersistedState& state, const json::Json& language);

}  // namespace persisted
