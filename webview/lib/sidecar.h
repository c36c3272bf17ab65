#pragma once
// The native station program ("morvenkast-native" beside this program, or the file named by
// MORVENKAST_NATIVE_EXECUTABLE) and its start: the child gets this program's arguments minus
// the runtime selectors and the probe request, and MORVENKAST_UI_RUNTIME=native. It runs on
// by itself; this program only checks after 750 ms that it has not failed.

#include "core/common/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lib {

inline constexpr std::chrono::milliseconds kSidecarStartCheck{750};

// The native station program, or nothing. This program itself never counts: a path that
// names the running program is treated as missing, so it can never start itself in a loop.
std::optional<std::filesystem::path> find_native_sidecar();

// `args` without "--ui-runtime <value>", "--ui-runtime=..", "--native-ui", "--webview-ui" and
// "--runtime-probe=.."; the fallback flags and everything else pass unchanged.
std::vector<std::string> sidecar_arguments(const std::vector<std::string>& args);

// Starts the native station and checks it after `check_after`. Success: running (logs
// "native sidecar started pid=<pid> path=<path>") or ended with exit code 0 (logs "native
// sidecar completed during startup with exit=0"). Errors: "morvenkast-native sidecar is
// missing next to the main executable", "start <path>: <cause>", "inspect Native sidecar
// startup: <cause>", "Native sidecar exited during startup with status exit code: <code>".
common::Status start_native_sidecar(const std::vector<std::string>& args,
                                    std::chrono::milliseconds check_after = kSidecarStartCheck);

}  // namespace lib
