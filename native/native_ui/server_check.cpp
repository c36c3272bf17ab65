/*
 * Works out where the configured server is, pings it and judges whether it still accepts this
 * client. sync_with_server drives the flow: station info, then the address from the printer config
 * or the identity, then a ping if there is both an API base and a station uuid. The ping's minimum
 * version goes through client_version_below, which parses both sides with parse_version. Once the
 * station info has loaded, an unusable address or failed ping shows up as flags and empty strings
 * in ServerCheck, not as an error.
 */
#include "native/native_ui/server_check.h"

#include "core/common/text.h"
#include "core/json/strict.h"
#include "core/network/http_client.h"
#include "core/network/server_api.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/services.h"

#include <charconv>
#include <chrono>

namespace native_ui {

namespace {

// Input is cut to this length before it is examined, so an overlong address is judged by its
// beginning.
constexpr std::size_t kMaxAddressChars = 512;

// Walks code points rather than bytes, so spaces outside ASCII are found too.
bool has_unicode_space(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = common::decode_utf8(text, pos);
        // A zero length means nothing was decoded at this byte; stepping over it by hand keeps the
        // loop from standing still.
        if (c.length == 0) {
            ++pos;
            continue;
        }
        if (common::is_unicode_space(c.code_point)) return true;
        pos += c.length;
    }
    return false;
}

void drop_trailing_slashes(std::string& text) {
    while (text.ends_with('/')) text.pop_back();
}

// A ping answer member: a number or a non-blank string; empty otherwise.
std::string version_member(const nlohmann::json& answer, const char* key) {
    const auto& value = member(answer, key);
    if (!value.is_number() && !value.is_string()) return {};
    return json_text(value).value_or("");
}

struct PingAnswer {
    bool online = false;
    std::string server_version;
    std::string min_client_version;
};

// A transport failure, a status outside 200-299 and an unparsable body all give the default
// answer: offline, with no versions.
PingAnswer ping(const std::string& api_base, const std::string& station_uuid) {
    const network::HttpClient client;
    auto response = client.get(api_base + "/stations/ping/", {{"station_uuid", station_uuid}});
    if (!response || response->status < 200 || response->status >= 300) return {};
    auto answer = json::parse(response->body);
    if (!answer) return {};
    PingAnswer result;
    const auto& status = member(*answer, "status");
    // The type is tested first because get<std::string> throws on a value that is not a string.
    result.online = status.is_string() && status.get<std::string>() == "online";
    result.server_version = version_member(*answer, "server_version");
    result.min_client_version = version_member(*answer, "min_client_version");
    return result;
}

}  // namespace

std::optional<std::string> server_url_normalize(std::string_view text) {
    std::string address(common::first_chars(common::trim_unicode_space(text), kMaxAddressChars));
    if (address.empty() || has_unicode_space(address)) return std::nullopt;
    drop_trailing_slashes(address);
    // Slashes are dropped before and after this cut: "host:8080//api/v1/" becomes
    // "host:8080//api/v1", then "host:8080//", then "host:8080". The 7 is the length of "/api/v1".
    if (address.ends_with("/api/v1")) {
        address.resize(address.size() - 7);
        drop_trailing_slashes(address);
    }
    const bool has_scheme = address.starts_with("http://") || address.starts_with("https://");
    // The added scheme serves only the checks below; the function returns `address`, still without
    // it.
    const std::string url = has_scheme ? address : "http://" + address;
    // User names, queries and fragments would be sent somewhere the operator did not mean.
    const std::string_view rest = std::string_view(url).substr(url.find("//") + 2);
    if (rest.find_first_of("@?#") != std::string_view::npos) return std::nullopt;
    auto parsed = network::parse_url(url);
    // Trailing slashes are gone by now, so a path other than "/" means the operator typed a real
    // one, as in "host/app", and the address is refused.
    if (!parsed || parsed->host.empty() || parsed->path != "/") return std::nullopt;
    return address;
}

std::optional<std::array<std::uint64_t, 3>> parse_version(std::string_view text) {
    std::string_view rest = common::trim_unicode_space(text);
    while (rest.starts_with('v')) rest.remove_prefix(1);
    rest = rest.substr(0, rest.find_first_of("-+"));
    std::array<std::uint64_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        // from_chars reports a number too large for 64 bits as an error, so it refuses the version
        // instead of wrapping.
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        if (dot == std::string_view::npos) {
            // The dots ran out before the third part: "2.0" ends here with i at 1.
            if (i + 1 < parts.size()) return std::nullopt;
            rest = {};
        } else {
            rest.remove_prefix(dot + 1);
        }
    }
    return parts;
}

// Arrays compare part by part as numbers, so 2.0.10 is above 2.0.9. Suffixes are already cut off,
// which makes a minimum of "2.0.4-beta" equal to 2.0.4.
VersionOrder client_version_below(std::string_view minimum) {
    const auto client = parse_version(kClientVersion);
    const auto wanted = parse_version(minimum);
    if (!client || !wanted) return VersionOrder::not_comparable;
    return *client < *wanted ? VersionOrder::below : VersionOrder::not_below;
}

common::Result<ServerCheck> sync_with_server(const ProductionServices& services) {
    auto station = load_station_info(services);
    if (!station) return std::unexpected(station.error());
    // This dereference relies on load_station_info having already refused a missing station or
    // persisted store.
    const auto& persisted = *services.station->persisted();
    ServerCheck check;
    check.station = std::move(*station);

    std::string configured =
        json_text(member(persisted::load_printer_config(persisted), "serverIp")).value_or("");
    if (configured.empty()) {
        if (auto identity = persisted::load_identity(persisted)) {
            configured = json_text(member(*identity, "server_url")).value_or("");
        }
    }
    // An address that does not normalise is kept as configured; the second normalising below then
    // fails on it and address_valid stays false.
    check.server_address = server_url_normalize(configured).value_or(configured);
    std::optional<std::string> api_base;
    if (auto normalised = server_url_normalize(check.server_address)) {
        api_base = network::server_api_base(*normalised);
    }
    check.address_valid = api_base.has_value();

    // Without a station uuid no ping is sent, so `online` can be false while address_valid is
    // true.
    if (api_base && check.station.station_uuid) {
        PingAnswer answer = ping(*api_base, *check.station.station_uuid);
        check.online = answer.online;
        check.server_version = std::move(answer.server_version);
        check.min_client_version = std::move(answer.min_client_version);
        // `compatible` turns false only when an online server names a minimum that is provably
        // higher; an offline server or an unreadable version leaves it true.
        if (check.online && !check.min_client_version.empty() &&
            client_version_below(check.min_client_version) == VersionOrder::below) {
            check.compatible = false;
            check.message = "Клиент " + std::string(kClientVersion) + " ниже минимальной версии " +
                            check.min_client_version;
        }
    }
    // Taken after the ping, so it marks the end of the check, and it is set even when no ping was
    // sent.
    check.checked_at_ms = now_ms();
    return check;
}

}  // namespace native_ui
