#include "webview/lib/selection.h"

#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lib {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

std::string trim_lower(std::string_view text) {
    auto begin = text.find_first_not_of(kWhiteSpace);
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(kWhiteSpace);
    std::string out(text.substr(begin, end - begin + 1));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || s.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (c == 0xE0 && b(1) < 0xA0) return 0;
    if (c == 0xED && b(1) >= 0xA0) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return len;
}

bool is_valid_utf8(std::string_view s) {
    while (!s.empty()) {
        auto n = utf8_sequence(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

// An environment variable that is set and valid UTF-8; anything else counts as not set.
std::optional<std::string> text_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !is_valid_utf8(value)) return std::nullopt;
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

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        auto n = utf8_sequence(bytes);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            n = 1;
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out;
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
        const std::string arg = to_valid_utf8(args[i]);
        std::optional<std::string> value;
        if (arg.starts_with(kRuntimeEq)) {
            value = arg.substr(kRuntimeEq.size());
        } else if (arg == "--ui-runtime") {
            if (i + 1 >= args.size()) {
                return common::fail("--ui-runtime requires 'webview' or 'native'");
            }
            value = to_valid_utf8(args[++i]);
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
        const std::string arg = to_valid_utf8(raw);
        if (!arg.starts_with(kProbe)) continue;
        std::string_view rest = std::string_view(raw).substr(kProbe.size());
        if (rest.find_first_not_of(kWhiteSpace) == std::string_view::npos) continue;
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
