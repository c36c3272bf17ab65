/*
 * Locates the native program, starts it with a filtered copy of the arguments and looks at it once
 * after a short wait. Still running, or already ended with code 0, counts as success; a missing
 * file, a failed spawn, a failed look or another ending becomes an error. Setting the runtime
 * through the environment and dropping the selector arguments belong together, since the command
 * line overrides the environment.
 */
#include "webview/lib/sidecar.h"

#include "core/common/text.h"

#include "core/selector_log/selector_log.h"
#include "platform/process/process.h"
#include "webview/lib/selection.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace lib {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSidecarName = "morvenkast-native";

bool is_file(const fs::path& path) {
    // The error_code overloads report through `ec` instead of throwing, so a path that cannot be
    // examined counts as no file.
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

bool is_running_program(const fs::path& path, const fs::path& self) {
    std::error_code ec;
    // Compares the files themselves, not the spelling of the paths, so a symbolic link to this
    // program is recognised too.
    return fs::equivalent(path, self, ec);
}

std::string describe_exit(const platform::process::WaitResult& result) {
    if (result.signal) return result.describe();
    const auto code = static_cast<std::uint32_t>(result.exit_code);
    // A code with the top bit set is shown in hex: -1 gives "exit code: 0xffffffff", while 3 gives
    // "exit code: 3".
    if (code & 0x80000000u) return fmt::format("exit code: 0x{:x}", code);
    return fmt::format("exit code: {}", result.exit_code);
}

}  // namespace

std::optional<fs::path> find_native_sidecar() {
    auto self = platform::process::current_executable();
    if (const char* named = std::getenv("MORVENKAST_NATIVE_EXECUTABLE"); named && *named) {
        fs::path path(named);
        // A named file that fails these tests ends the search; the neighbouring program is not
        // tried instead.
        if (!is_file(path) || (self && is_running_program(path, *self))) return std::nullopt;
        return path;
    }
    if (!self) return std::nullopt;
    if (self->stem() == kSidecarName) return std::nullopt;
    fs::path candidate = self->parent_path() / kSidecarName;
    if (!is_file(candidate) || is_running_program(candidate, *self)) return std::nullopt;
    return candidate;
}

std::vector<std::string> sidecar_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The lossy copy is for comparing only; the original bytes are what is kept.
        const std::string arg = common::utf8_lossy(args[i]);
        if (arg == "--ui-runtime") {
            // Steps over the value as well: "--ui-runtime native --x" leaves just "--x".
            ++i;
            continue;
        }
        if (arg.starts_with("--ui-runtime=") || arg == "--native-ui" || arg == "--webview-ui" ||
            arg.starts_with("--runtime-probe=")) {
            continue;
        }
        kept.push_back(args[i]);
    }
    return kept;
}

common::Status start_native_sidecar(const std::vector<std::string>& args,
                                    std::chrono::milliseconds check_after) {
    auto path = find_native_sidecar();
    if (!path)
        return common::fail("morvenkast-native sidecar is missing next to the main executable");
    platform::process::SpawnOptions options;
    options.args = sidecar_arguments(args);
    options.env["MORVENKAST_UI_RUNTIME"] = "native";
    options.detached = true;
    auto child = platform::process::spawn(*path, options);
    if (!child) {
        // The process layer says "failed to start <path>: <cause>"; keep only the cause.
        const std::string prefix = "failed to start " + path->string() + ": ";
        std::string cause = child.error().text;
        if (cause.starts_with(prefix)) cause.erase(0, prefix.size());
        return common::fail("start " + path->string(), cause);
    }
    std::this_thread::sleep_for(check_after);
    // A zero wait only polls, so the whole delay is the sleep above.
    auto state = child->wait_for(std::chrono::milliseconds(0));
    if (!state) return common::fail("inspect Native sidecar startup", state.error());
    if (state->state == platform::process::WaitState::running) {
        selector_log::append_selector_log(
            fmt::format("native sidecar started pid={} path={}", child->pid(), path->string()));
        return common::ok();
    }
    if (!state->signal && state->exit_code == 0) {
        selector_log::append_selector_log("native sidecar completed during startup with exit=0");
        return common::ok();
    }
    return common::fail("Native sidecar exited during startup with status " +
                        describe_exit(*state));
}

}  // namespace lib
