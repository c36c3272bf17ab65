/*
 * Turns environment variables into optional overrides and copies those that are present into a
 * StationOptions. Absent, empty and unreadable values all become nullopt, which leaves the
 * caller's options as they were. apply_test_overrides has to run before the options are handed to
 * Station::open, which takes them by value.
 */
#include "core/station/test_overrides.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace station {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end pointer check is what
    // refuses "5556x"; 70000 parses but fails the range check before the narrowing cast.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> port_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return parse_port(value);
}

std::optional<std::chrono::milliseconds> milliseconds_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::string_view text = value;
    std::uint32_t ms = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::optional<std::vector<network::UdpTarget>> targets_from_env() {
    const char* value = std::getenv("MORVENKAST_DISCOVERY_TARGETS");
    if (!value || !*value) return std::nullopt;
    std::string_view text = value;
    std::vector<network::UdpTarget> targets;
    // An empty list is still a value: it replaces the announce targets with none, while nullopt
    // leaves them alone.
    if (text == "none") return targets;
    while (!text.empty()) {
        auto comma = text.find(',');
        auto item = text.substr(0, comma);
        auto colon = item.rfind(':');
        // One bad item drops the whole list, so "a:1,,b:2" gives nullopt at its empty middle item;
        // a trailing comma just ends the loop.
        if (colon == std::string_view::npos) return std::nullopt;
        auto port = parse_port(item.substr(colon + 1));
        if (!port || colon == 0) return std::nullopt;
        targets.push_back({std::string(item.substr(0, colon)), *port});
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return targets;
}

}  // namespace

TestOverrides read_test_overrides() {
    // Filled by position: the two ports share a type, so swapping them would still compile.
    return {port_from_env("MORVENKAST_INGRESS_PORT"), port_from_env("MORVENKAST_DISCOVERY_PORT"),
            targets_from_env(), milliseconds_from_env("MORVENKAST_PRINTER_FAIL_FAST_MS")};
}

void apply_test_overrides(StationOptions& options) {
    const auto overrides = read_test_overrides();
    if (overrides.discovery_port) options.network.discovery_port = *overrides.discovery_port;
    if (overrides.discovery_targets)
        options.network.announce_targets = *overrides.discovery_targets;
    if (overrides.ingress_port) {
        options.network.ingress_port = *overrides.ingress_port;
        options.ingress.port = *overrides.ingress_port;
    }
    if (overrides.printer_fail_fast_hold)
        options.printer_fail_fast_hold = *overrides.printer_fail_fast_hold;
}

}  // namespace station
