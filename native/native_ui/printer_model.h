#pragma once
// What the printer settings screen shows: the three printer roles read from the stored
// settings with a default for every member that is missing or of the wrong type, the printer
// profile each role will print with, and the system's printers and serial ports to choose
// from. Built fresh on every call from a worker thread; reads only.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "native/native_ui/device_options.h"
#include "native/native_ui/services.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_ui {

struct PrinterRoleInfo {
    std::string_view key;        // the settings key: "packPrinter", ...
    std::string_view short_key;  // "pack", "box", "pallet"
    std::string_view caption, description;
};
// Pack, box and pallet printer, in the order the screens and status lists show them.
extern const PrinterRoleInfo kPrinterRoles[3];

struct PrinterRoleSettings {
    std::string role, caption, description;
    std::string id, name;
    bool active = false;
    std::string connection = "windows_driver";
    std::string protocol = "image";
    std::string compatibilityMode = "auto";
    std::string profile_id;
    std::string connection_text;
    std::string ip;
    std::int64_t port = 9100;
    std::string serialPort;
    std::int64_t baudRate = 9600;
    std::string driverName;
    std::uint32_t dpi = 203;
    std::string ramCache = "auto";
    bool z64 = false;
    std::optional<double> darkness, printSpeed, gapMm, widthMm, heightMm;
};

// The status of a refresh in which both device listings worked.
inline constexpr const char* kDevicesRefreshed = "Системные устройства обновлены";

struct PrinterSettingsModel {
    std::vector<PrinterRoleSettings> roles;
    std::vector<DeviceOption> windows_printers;
    std::vector<DeviceOption> serial_ports;
    std::string status;
    bool autoPrintOnStable = true;
};

// The language the printer is spoken to in: the protocol for the six printer languages,
// "zpl" for "image", empty for "browser" or none.
std::string printer_language(const json::Json& role_object);

// The label generator's safe profile of a language; "windows-driver" for none.
std::string default_profile_id(std::string_view language);

// One role of the settings object; never fails.
PrinterRoleSettings printer_settings_model(const json::Json& settings, std::string_view role,
                                           std::string_view caption, std::string_view description);

// The top-level "autoPrintOnStable" when it is a boolean. The text "false" was written by
// hand or by an older station and plainly means off; anything else counts as on.
bool auto_print_on_stable(const json::Json& settings);

// The whole screen from the stored settings and the device lists; a listing that fails leaves
// its list empty and says so in the status. Errors: "production persisted state is not
// configured".
common::Result<PrinterSettingsModel> printer_roles_model(const ProductionServices& services);

// The model of a given settings object and device listings (the part that needs no system).
PrinterSettingsModel printer_roles_model_of(
    const json::Json& settings, const common::Result<std::vector<DeviceOption>>& printers,
    const common::Result<std::vector<DeviceOption>>& ports);

}  // namespace native_ui
