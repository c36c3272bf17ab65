/*
 * Turns a configured server address into API URLs, asks the server whether it is online, and
 * judges versions and upload statuses. An address runs through server_api_base, which adds a
 * missing scheme and port; ping_url and report_upload_url append their path to its result.
 * ping_server goes from URL to request, JSON answer and version check, and gives the disconnected
 * result at the first failure. The one shared state is ServerVersionSlot, guarded by its own
 * mutex.
 */
#include "core/network/server_api.h"

#include "core/json/strict.h"

#include <algorithm>
#include <charconv>

namespace network {
namespace {

bool has_white_space(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Cuts the same six characters that has_white_space looks for, so a padded address passes that
// check after trimming while a blank inside it is still refused. The result points into the
// caller's text.
std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "1".."65535" with an optional "+", one to five digits.
bool is_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port <= 65535;
}

std::string_view strip_v(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    return text;
}

struct Requirement {
    std::string_view update;
    std::string_view server;
};

// Lowest server version for each listed update, found by exact text once the leading "v" is
// stripped: "v1.3.12" finds 1.1.23, "1.3" finds nothing. An update without a row is allowed.
constexpr Requirement kUpdateRequirements[] = {
    {"1.3.0", "1.1.0"},   {"1.3.7", "1.1.13"},  {"1.3.8", "1.1.13"},  {"1.3.9", "1.1.13"},
    {"1.3.10", "1.1.13"}, {"1.3.11", "1.1.13"}, {"1.3.12", "1.1.23"}, {"1.3.13", "1.1.23"},
    {"1.3.14", "1.1.23"}, {"1.3.15", "1.1.23"}, {"1.3.16", "1.1.23"}, {"2.0.0", "1.1.23"},
    {"2.0.1", "1.1.23"},  {"2.0.2", "1.1.23"},  {"2.0.3", "1.1.23"},  {"2.0.4", "1.1.23"},
};

// An absent member is fine and gives none. One that is present but not a string, JSON null
// included, also sets `malformed`, which is never cleared here, so one flag can serve several
// calls.
std::optional<std::string> text_member(const json::Json& answer, const char* key, bool& malformed) {
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    if (!it->is_string()) {
        malformed = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

std::optional<std::string> server_api_base(std::string_view server_address) {
    if (server_address.empty() || has_white_space(server_address)) return std::nullopt;
    // Trailing slashes must go before the port is looked for: "host:9000/" would otherwise offer
    // "9000/", fail is_port and get ":8000" appended.
    std::string address(server_address);
    while (address.ends_with('/')) address.pop_back();
    std::string url;
    if (address.starts_with("http://") || address.starts_with("https://")) {
        url = address;
    } else {
        std::string_view port;
        if (address.starts_with('[')) {
            auto close = address.find("]:");
            if (close != std::string::npos) port = std::string_view(address).substr(close + 2);
        } else if (auto colon = address.rfind(':'); colon != std::string::npos) {
            port = std::string_view(address).substr(colon + 1);
        }
        url = is_port(port) ? "http://" + address : "http://" + address + ":8000";
    }
    if (!parse_url(url)) return std::nullopt;
    return url + "/api/v1";
}

std::optional<std::string> ping_url(std::string_view server_address) {
    auto base = server_api_base(server_address);
    if (!base) return std::nullopt;
    return *base + "/stations/ping/";
}

std::optional<std::string> report_upload_url(std::string_view server_address) {
    auto base = server_api_base(server_address);
    if (!base) return std::nullopt;
    return *base + "/stations/upload_report/";
}

ServerPing ping_server(const HttpClient& client, std::string_view server_address,
                       const std::optional<std::string>& station_uuid,
                       std::string_view program_version) {
    ServerPing disconnected;
    if (!station_uuid) return disconnected;
    auto url = ping_url(trim(server_address));
    if (!url) return disconnected;
    auto response = client.get(*url, {{"station_uuid", *station_uuid}});
    if (!response || response->status >= 400) return disconnected;
    auto answer = json::parse(response->body);
    if (!answer || !answer->is_object()) return disconnected;
    auto status = answer->find("status");
    if (status == answer->end() || !status->is_string()) return disconnected;
    bool malformed = false;
    auto server_version = text_member(*answer, "server_version", malformed);
    auto min_version = text_member(*answer, "min_client_version", malformed);
    // Tested after both versions have been read, so that a wrongly typed version spoils the whole
    // answer even when the status is "online".
    if (malformed || status->get<std::string>() != "online") return disconnected;
    CompatibilityCheck check = check_min_client_version(program_version, min_version);
    ServerPing ping;
    ping.server_version = std::move(server_version);
    ping.min_client_version = std::move(min_version);
    ping.compatibility_message = std::move(check.message);
    ping.compatible = check.compatible;
    // A client that is too old still counts as connected; the caller learns of it from
    // `compatible` and the message.
    ping.connected = true;
    return ping;
}

CompatibilityCheck check_min_client_version(std::string_view program_version,
                                            const std::optional<std::string>& min_version) {
    if (!min_version || min_version->empty()) return {};
    auto program = parse_version_strict(program_version);
    auto minimum = parse_version_strict(*min_version);
    // A version that does not parse, on either side, does not block the client. The arrays compare
    // number by number, so 1.3.9 is lower than 1.3.10, which a text comparison would get wrong.
    if (!program || !minimum || *program >= *minimum) return {};
    return {false, "Версия клиента " + std::string(program_version) +
                       " устарела. Минимальная совместимая версия: " + *min_version +
                       ". Обновите Morvenkast перед синхронизацией."};
}

CompatibilityCheck check_server_compatibility(std::string_view update_version,
                                              const std::optional<std::string>& server_version) {
    std::string_view update = strip_v(update_version);
    if (!server_version) {
        return {true,
                "Сервер недоступен. Совместимость будет проверена при следующем подключении."};
    }
    auto requirement = std::find_if(std::begin(kUpdateRequirements), std::end(kUpdateRequirements),
                                    [&](const Requirement& r) { return r.update == update; });
    if (requirement == std::end(kUpdateRequirements)) return {};
    // A server version without leading digits reads as 0.0.0 and so falls below each requirement
    // in the table. For update 2.0.0, server 1.1.13 is refused because 13 is below 23.
    if (parse_version_lenient(*server_version) >= parse_version_lenient(requirement->server)) {
        return {};
    }
    return {false, "Обновление до v" + std::string(update) + " требует сервер v" +
                       std::string(requirement->server) + "+. Текущая версия сервера: " +
                       *server_version + ". Сначала обновите сервер."};
}

std::optional<std::array<std::uint64_t, 3>> parse_version_strict(std::string_view text) {
    text = strip_v(text);
    std::array<std::uint64_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        if (part.starts_with('+')) part.remove_prefix(1);
        if (part.empty() ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        auto r = std::from_chars(part.data(), part.data() + part.size(), out[i]);
        if (r.ec != std::errc()) return std::nullopt;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return out;
}

std::array<std::uint64_t, 3> parse_version_lenient(std::string_view text) {
    text = strip_v(text);
    std::array<std::uint64_t, 3> out{};
    for (std::size_t i = 0; i < 3 && !text.empty(); ++i) {
        auto dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        std::size_t digits = 0;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
        std::uint64_t n = 0;
        auto r = std::from_chars(part.data(), part.data() + digits, n);
        // No digits, or a number too large for 64 bits, gives 0: "1.x.5" reads as {1, 0, 5} and
        // "1.1.23-rc1" as {1, 1, 23}.
        out[i] = r.ec == std::errc() ? n : 0;
        if (dot == std::string_view::npos) break;
        text = text.substr(dot + 1);
    }
    return out;
}

void ServerVersionSlot::store(std::optional<std::string> version) {
    std::lock_guard lock(version_mutex_);
    version_ = std::move(version);
}

std::optional<std::string> ServerVersionSlot::load() const {
    std::lock_guard lock(version_mutex_);
    return version_;
}

// Passing none clears the slot; check_server_compatibility, given that none, allows the update
// with a message that the server is unavailable.
common::Status refresh_server_version(ServerVersionSlot& slot, std::optional<std::string> version) {
    slot.store(std::move(version));
    return common::ok();
}

UploadOutcome classify_upload(std::optional<int> status) {
    // 503 or no answer at all is worth another try; a 302 or a 404 falls through to Rejected.
    if (!status || (*status >= 500 && *status <= 599)) return UploadOutcome::RetryLater;
    if (*status >= 200 && *status <= 299) return UploadOutcome::Delivered;
    return UploadOutcome::Rejected;
}

}  // namespace network
