#include "native/native_update/detail/update_http.h"

#include "core/network/http_client.h"
#include "core/update/version.h"
#include "native/native_update/package.h"

#include <httplib.h>

#include <charconv>

namespace native_update::detail {
namespace {

constexpr int kMaxRedirects = 10;

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string origin_of(const network::ParsedUrl& url) {
    const std::string host =
        url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return url.scheme + "://" + host + ":" + std::to_string(url.port);
}

// Location relative to the address that answered with it.
std::string resolve_location(const network::ParsedUrl& base, const std::string& location) {
    if (starts_with_ascii_ci(location, "http://") || starts_with_ascii_ci(location, "https://")) {
        return location;
    }
    if (location.starts_with("//")) return base.scheme + ":" + location;
    if (location.starts_with("/")) return origin_of(base) + location;
    std::string path = base.path.substr(0, base.path.find('?'));
    path = path.substr(0, path.rfind('/') + 1);
    return origin_of(base) + path + location;
}

std::optional<std::uint64_t> declared_length(const httplib::Response& head) {
    if (!head.has_header("Content-Length")) return std::nullopt;
    const std::string text = head.get_header_value("Content-Length");
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return value;
}

// The transport's text, naming a limit that ran out: the client reports a read that waited
// out its limit like any other failed read, so the wait is timed here.
std::string transport_error(httplib::Error error, std::chrono::steady_clock::duration waited,
                            const FetchLimits& limits) {
    if (error == httplib::Error::ConnectionTimeout) return "connection timed out";
    if (error == httplib::Error::Read && waited >= limits.read) return "read timed out";
    return httplib::to_string(error);
}

}  // namespace

common::Status fetch(const std::string& first_url, const FetchHandlers& handlers,
                     const FetchLimits& limits) {
    if (auto allowed = validate_update_url(first_url); !allowed) return allowed;
    std::string url = first_url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        if (hop > 0) {
            if (auto allowed = validate_update_url(url); !allowed) {
                return common::fail("redirect to " + url + " refused", allowed.error());
            }
        }
        auto parsed = network::parse_url(url);
        if (!parsed) return common::fail("invalid URL: " + url);

        int status = 0;
        std::string location;
        std::optional<common::Error> stopped;
        try {
            httplib::Client client(origin_of(*parsed));
            client.set_connection_timeout(limits.connect);
            client.set_read_timeout(limits.read);
            client.set_write_timeout(limits.read);
            auto last_activity = std::chrono::steady_clock::now();
            client.set_keep_alive(false);
            client.set_follow_location(false);
            client.enable_server_certificate_verification(true);
            const httplib::Headers headers = {
                {"User-Agent", "Morvenkast-Native/" + std::string(update::program_version())}};
            auto result = client.Get(
                parsed->path, headers,
                [&](const httplib::Response& head) {
                    last_activity = std::chrono::steady_clock::now();
                    status = head.status;
                    if (status >= 300 && status < 400) {
                        location = head.get_header_value("Location");
                        return false;
                    }
                    if (status >= 400) return false;
                    if (auto ok = handlers.on_head(declared_length(head)); !ok) {
                        stopped = ok.error();
                        return false;
                    }
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    last_activity = std::chrono::steady_clock::now();
                    if (auto ok = handlers.on_chunk(std::string_view(data, size)); !ok) {
                        stopped = ok.error();
                        return false;
                    }
                    return true;
                });
            if (stopped) return std::unexpected(*stopped);
            if (status >= 300 && status < 400 && !location.empty()) {
                url = resolve_location(*parsed, location);
                continue;
            }
            if (status >= 300) return common::fail("HTTP status " + std::to_string(status));
            if (!result) {
                return common::fail(transport_error(
                    result.error(), std::chrono::steady_clock::now() - last_activity, limits));
            }
            return common::ok();
        } catch (const std::exception& e) {
            return common::fail(e.what());
        }
    }
    return common::fail("too many redirects");
}

}  // namespace native_update::detail
