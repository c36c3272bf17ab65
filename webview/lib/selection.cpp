#include "webview/lib/selection.h"

#include "core/common/text.h"

#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lib {

namespace {

std::string trim_lower(std::string_view text) {
    return common::ascii_lower(common::trim_ascii_space(text));
}

// An environment variable that is set and valid UTF-8; anything else counts as not set.
std::optional<std::string> text_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !common::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string_view runtime_name(UiRuntime runtime) {
    return runtime == UiRuntime::webview ? "webview" : "native";
}

std::string_view source_name(SelectionSource source) {
    switch (source) {
        case SelectionSource::environment:
            return "environment";
        case SelectionSource::command_line:
            return "command-line";
        case SelectionSource::default_value:
            break;
    }
    return "default";
}

common::Result<UiRuntime> parse_runtime_value(std::string_view text) {
    const std::string value = trim_lower(text);
    if (value == "webview" || value == "webview2") return UiRuntime::webview;
    if (value == "native" || value == "native-ui") return UiRuntime::native;
    return common::fail("unsupported UI runtime '" + value + "'; expected 'webview' or 'native'");
}

common::Result<bool> parse_bool_setting(std::string_view name, std::string_view text) {
    const std::string value = trim_lower(text);
    if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
    if (value == "0" || value == "false" || value == "no" || value == "off") return false;
    return common::fail(std::string(name) + " must be one of: 1, 0, true, false, yes, no, on, off");
}

common::Result<RuntimeSelection> parse_runtime_selection(const std::vector<std::string>& args) {
    RuntimeSelection selection;
    if (auto value = text_env("MORVENKAST_UI_RUNTIME")) {
        auto runtime = parse_runtime_value(*value);
        if (!runtime) return std::unexpected(runtime.error());
        selection.runtime = *runtime;
        selection.source = SelectionSource::environment;
    }
    if (auto value = text_env("MORVENKAST_UI_FALLBACK")) {
        auto fallback = parse_bool_setting("MORVENKAST_UI_FALLBACK", *value);
        if (!fallback) return std::unexpected(fallback.error());
        selection.fallback = *fallback;
    }
    constexpr std::string_view kRuntimeEq = "--ui-runtime=";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = common::utf8_lossy(args[i]);
        std::optional<std::string> value;
        if (arg.starts_with(kRuntimeEq)) {
            value = arg.substr(kRuntimeEq.size());
        } else if (arg == "--ui-runtime") {
            if (i + 1 >= args.size()) {
                return common::fail("--ui-runtime requires 'webview' or 'native'");
            }
            value = common::utf8_lossy(args[++i]);
        } else if (arg == "--native-ui") {
            selection.runtime = UiRuntime::native;
            selection.source = SelectionSource::command_line;
        } else if (arg == "--webview-ui") {
            selection.runtime = UiRuntime::webview;
            selection.source = SelectionSource::command_line;
        } else if (arg == "--ui-fallback") {
            selection.fallback = true;
        } else if (arg == "--no-ui-fallback") {
            selection.fallback = false;
        }
        if (value) {
            auto runtime = parse_runtime_value(*value);
            if (!runtime) return std::unexpected(runtime.error());
            selection.runtime = *runtime;
            selection.source = SelectionSource::command_line;
        }
    }
    return selection;
}

std::optional<std::filesystem::path> runtime_probe_path(const std::vector<std::string>& args) {
    constexpr std::string_view kProbe = "--runtime-probe=";
    for (const auto& raw : args) {
        const std::string arg = common::utf8_lossy(raw);
        if (!arg.starts_with(kProbe)) continue;
        std::string_view rest = std::string_view(raw).substr(kProbe.size());
        if (common::trim_ascii_space(rest).empty()) continue;
        return std::filesystem::path(std::string(rest));
    }
    const char* env = std::getenv("MORVENKAST_RUNTIME_PROBE_PATH");
    if (env && *env) return std::filesystem::path(env);
    return std::nullopt;
}

nlohmann::json runtime_probe_json(const RuntimeSelection& selection, bool sidecar_available) {
    return {
        {"fallbackEnabled", selection.fallback},
        {"nativeCompiled", false},
        {"nativeSidecarAvailable", sidecar_available},
        {"selectedRuntime", runtime_name(selection.runtime)},
        {"selectionSource", source_name(selection.source)},
        {"webviewCompiled", true},
    };
}

common::Status write_runtime_probe(const std::filesystem::path& path,
                                   const RuntimeSelection& selection, bool sidecar_available) {
    if (auto parent = path.parent_path(); !parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return common::fail("create runtime probe directory", ec.message());
    }
    const std::string bytes = runtime_probe_json(selection, sidecar_available).dump(2);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return common::fail("write runtime probe", platform::fs::errno_text(errno));
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return common::fail("write runtime probe", platform::fs::errno_text(err));
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0)
        return common::fail("write runtime probe", platform::fs::errno_text(errno));
    return common::ok();
}

}  // namespace lib
