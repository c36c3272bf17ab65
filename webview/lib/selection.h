#pragma once
// Which user interface the station runs: the web front end in this program's own shell
// ("webview"), or the separate native station program ("native"), which this program starts
// and then leaves running. The choice starts from the built-in default (native, fallback on),
// then MORVENKAST_UI_RUNTIME and MORVENKAST_UI_FALLBACK, then the command line, later
// arguments overriding earlier ones. A probe request writes the outcome to a JSON file.

#include "core/common/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

enum class UiRuntime { webview, native };
enum class SelectionSource { default_value, environment, command_line };

struct RuntimeSelection {
    UiRuntime runtime = UiRuntime::native;
    bool fallback = true;
    SelectionSource source = SelectionSource::default_value;
    friend bool operator==(const RuntimeSelection&, const RuntimeSelection&) = default;
};

std::string_view runtime_name(UiRuntime runtime);      // "webview", "native"
std::string_view source_name(SelectionSource source);  // "default", "environment", "command-line"

// "webview"/"webview2" or "native"/"native-ui" after trimming and lower-casing; otherwise
// "unsupported UI runtime '<value>'; expected 'webview' or 'native'".
common::Result<UiRuntime> parse_runtime_value(std::string_view text);

// 1/true/yes/on or 0/false/no/off after trimming and lower-casing; otherwise
// "<name> must be one of: 1, 0, true, false, yes, no, on, off".
common::Result<bool> parse_bool_setting(std::string_view name, std::string_view text);

// The selection from the environment and `args` (the arguments after the program name).
common::Result<RuntimeSelection> parse_runtime_selection(const std::vector<std::string>& args);

// The first "--runtime-probe=<path>" whose path is not blank, else MORVENKAST_RUNTIME_PROBE_PATH
// when set and not empty.
std::optional<std::filesystem::path> runtime_probe_path(const std::vector<std::string>& args);

// The probe object: fallbackEnabled, nativeCompiled (false), nativeSidecarAvailable,
// selectedRuntime, selectionSource, webviewCompiled (true).
nlohmann::json runtime_probe_json(const RuntimeSelection& selection, bool sidecar_available);

// Writes the probe object pretty-printed (two spaces, keys in order, no final newline),
// creating the parent folder. Errors: "create runtime probe directory: <cause>",
// "write runtime probe: <cause>".
common::Status write_runtime_probe(const std::filesystem::path& path,
                                   const RuntimeSelection& selection, bool sidecar_available);

}  // namespace lib
