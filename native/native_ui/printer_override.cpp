#include "native/native_ui/printer_override.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace native_ui {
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

}  // namespace

std::optional<json::Json> printer_override_config(std::string_view role, bool dpi) {
    if (role != "packPrinter" && role != "boxPrinter") return std::nullopt;
    const auto host = override_host();
    if (!host) return std::nullopt;
    const std::string stem(role.substr(0, role.size() - std::string_view("Printer").size()));
    json::Json config = {{"id", "native-" + stem + "-override"},
                         {"active", true},
                         {"name", "Native ZPL virtual printer"},
                         {"connection", "tcp"},
                         {"protocol", "image"},
                         {"ip", *host},
                         {"port", env_number("MORVENKAST_PRINTER_PORT", 9100)}};
    if (dpi) config["dpi"] = env_number("MORVENKAST_PRINTER_DPI", 300);
    return config;
}

std::optional<json::Json> printer_probe_config(const json::Json& settings, std::string_view role) {
    if (auto config = printer_override_config(role, false)) return config;
    if (settings.is_object() && settings.contains(std::string(role)) &&
        settings[std::string(role)].is_object())
        return settings[std::string(role)];
    return std::nullopt;
}

}  // namespace native_ui
