#pragma once
// What the start-up takes from the station's settings files: the interface language, whether
// automatic printing starts on, the scale configuration and whether the pack printer can print.

#include "native/native_runtime/switches.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace native_runtime {

// A settings file that is there but cannot be used as it stands: the station runs on the
// defaults and leaves the file as it is, and the operator is told which file and why.
struct DamagedSettingsFile {
    std::string name;   // "scale-config.json", "printer-config.json"
    std::string cause;  // the reader's error or the first value of a wrong type
};

struct Settings {
    nlohmann::json scale;
    std::vector<DamagedSettingsFile> damaged;
    QString language = QStringLiteral("ru");
    bool auto_print = true;
    bool pack_printer_usable = false;
};

// A printer settings object can print unless it is switched off ("active" false), when it
// names its connection ("connection", else the older "type") with more than blanks.
bool printer_config_usable(const nlohmann::json& config);

// `printers`: "printer-config.json" with its defaults; `scale`: the configuration the scale
// worker starts with. The language is "en", "de" or "uk" exactly, anything else Russian;
// automatic printing follows a boolean "autoPrintOnStable" and is on otherwise.
Settings start_settings(const nlohmann::json& printers, nlohmann::json scale,
                        const Switches& switches);

// What is wrong with "scale-config.json" or "printer-config.json" in `data_dir`: the reader's
// error for a file that is not JSON, else the first value of the wrong type among those the
// station reads. None for a missing or sound file. Reads the file; changes nothing.
std::optional<std::string> scale_config_problem(const std::filesystem::path& data_dir);
std::optional<std::string> printer_config_problem(const std::filesystem::path& data_dir);

}  // namespace native_runtime
