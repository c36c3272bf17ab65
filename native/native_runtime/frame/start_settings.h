#pragma once
// What the start-up takes from the station's settings files: the interface language, whether
// automatic printing starts on, the scale configuration and whether the pack printer can print.

#include "core/persisted/json_files.h"
#include "native/native_runtime/frame/switches.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <filesystem>
#include <vector>

namespace native_runtime {

struct Settings {
    nlohmann::json scale;
    // "scale-config.json" is there but cannot be used: the station runs without a scale (no
    // worker, its chip "not set up", presses refused) until its settings are saved again.
    bool no_scale = false;
    // Settings files that cannot be used as they stand, as their readers found them: the
    // station runs on what the readers give and leaves the files as they are, and the
    // operator is told which file and why.
    std::vector<persisted::SettingsFileProblem> damaged;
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

// The settings of a start from the data folder's files, read only (the back end opens its own
// handle on them afterwards): "printer-config.json", and "scale-config.json" unless a switch
// names the scale. A file that cannot be used is in `damaged`; a scale file so damaged outside
// the demonstration gives `no_scale`, never the simulator.
Settings read_start_settings(const std::filesystem::path& data_dir, const Switches& switches);

}  // namespace native_runtime
