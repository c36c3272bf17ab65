#include "native/native_print/printer_role.h"

#include "core/persisted/printer_config.h"
#include "webview/lib/selector_log.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace native_print {
namespace {

std::optional<std::string> override_host() {
    const char* host = std::getenv("MORVENKAST_PRINTER_HOST");
    if (!host) return std::nullopt;
    const std::string value(host);
    if (value.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return value;
}

std::uint16_t env_number(const char* name, std::uint16_t fallback) {
    const char* raw = std::getenv(name);
    if (!raw) return fallback;
    std::string_view s(raw);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return fallback;
    return value;
}

bool overridable(std::string_view role) {
    return role == "packPrinter" || role == "boxPrinter";
}

json::Json override_config(std::string_view role, const std::string& host) {
    const std::string stem(role.substr(0, role.size() - std::string_view("Printer").size()));
    return {{"id", "native-" + stem + "-override"},
            {"active", true},
            {"name", "Native ZPL virtual printer"},
            {"connection", "tcp"},
            {"protocol", "image"},
            {"ip", host},
            {"port", env_number("MORVENKAST_PRINTER_PORT", 9100)}};
}

}  // namespace

common::Result<json::Json> role_printer_config(const persisted::PersistedState& persisted,
                                               std::string_view role,
                                               std::once_flag* override_logged) {
    if (auto host = override_host(); host && overridable(role)) {
        json::Json config = override_config(role, *host);
        if (override_logged) {
            std::call_once(*override_logged, [&] {
                lib::append_selector_log(
                    "MORVENKAST_PRINTER_HOST override active: pack/box printing redirected to " +
                    *host + ":" + std::to_string(config["port"].get<int>()));
            });
        }
        config["dpi"] = env_number("MORVENKAST_PRINTER_DPI", 300);
        return config;
    }
    const json::Json settings = persisted::load_printer_config(persisted);
    if (!settings.is_object() || !settings.contains(std::string(role)))
        return common::fail("конфигурация " + std::string(role) + " отсутствует");
    return settings[std::string(role)];
}

std::optional<json::Json> printer_probe_config(const json::Json& settings, std::string_view role) {
    if (auto host = override_host(); host && overridable(role)) return override_config(role, *host);
    if (settings.is_object() && settings.contains(std::string(role)) &&
        settings[std::string(role)].is_object())
        return settings[std::string(role)];
    return std::nullopt;
}

common::Status check_role_printer(const json::Json& config, std::string_view word) {
    if (config.is_object() && config.contains("active") && config["active"] == false)
        return common::fail("принтер " + std::string(word) + " выключен в настройках");
    if (config.is_object() && config.contains("connection") && config["connection"].is_string() &&
        !config["connection"].get<std::string>().empty())
        return {};
    return common::fail("для принтера " + std::string(word) + " не задано подключение");
}

}  // namespace native_print
