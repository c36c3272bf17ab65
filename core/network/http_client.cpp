#include "core/network/http_client.h"

#include <httplib.h>

#include <cctype>
#include <charconv>
#include <memory>

namespace network {
namespace {

bool forbidden_host_char(char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
           std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

std::string url_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::unique_ptr<httplib::Client> connect(const ParsedUrl& url, std::chrono::milliseconds timeout) {
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    auto client = std::make_unique<httplib::Client>(url.scheme + "://" + host + ":" +
                                                    std::to_string(url.port));
    auto sec = static_cast<time_t>(timeout.count() / 1000);
    auto usec = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client->set_connection_timeout(sec, usec);
    client->set_read_timeout(sec, usec);
    client->set_write_timeout(sec, usec);
    client->set_keep_alive(false);
    if (url.scheme == "https") client->enable_server_certificate_verification(true);
    return client;
}

common::Result<HttpResponse> to_response(const httplib::Result& result) {
    if (!result) return common::fail("HTTP request failed", httplib::to_string(result.error()));
    return HttpResponse{result->status, result->body};
}

}  // namespace

std::optional<ParsedUrl> parse_url(const std::string& url) {
    ParsedUrl out;
    std::string_view rest = url;
    if (rest.starts_with("http://")) {
        out.scheme = "http";
        rest.remove_prefix(7);
        out.port = 80;
    } else if (rest.starts_with("https://")) {
        out.scheme = "https";
        rest.remove_prefix(8);
        out.port = 443;
    } else {
        return std::nullopt;
    }
    for (char c : rest) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    }
    auto path_start = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path_start);
    out.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
    if (!out.path.starts_with('/')) out.path.insert(0, "/");
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view port_text;
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) return std::nullopt;
            port_text = after.substr(1);
        }
        if (out.host.empty() ||
            out.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            return std::nullopt;
        }
    } else {
        auto colon = authority.find(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
        if (out.host.empty()) return std::nullopt;
        for (char c : out.host) {
            if (forbidden_host_char(c)) return std::nullopt;
        }
    }
    if (!port_text.empty()) {
        int port = 0;
        auto r = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
        if (r.ec != std::errc() || r.ptr != port_text.data() + port_text.size() || port < 0 ||
            port > 65535) {
            return std::nullopt;
        }
        out.port = port;
    }
    return out;
}

HttpClient::HttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}

common::Result<HttpResponse> HttpClient::get(const std::string& url,
                                             const QueryParams& query) const {
    auto parsed = parse_url(url);
    if (!parsed) return common::fail("invalid URL: " + url);
    std::string target = parsed->path;
    char separator = target.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : query) {
        target += separator + url_encode(name) + "=" + url_encode(value);
        separator = '&';
    }
    try {
        auto client = connect(*parsed, timeout_);
        return to_response(client->Get(target));
    } catch (const std::exception& e) {
        return common::fail("HTTP request failed", e.what());
    }
}

common::Result<HttpResponse> HttpClient::post_file(const std::string& url, const FilePart& file,
                                                   const Headers& headers) const {
    auto parsed = parse_url(url);
    if (!parsed) return common::fail("invalid URL: " + url);
    httplib::Headers head;
    for (const auto& [name, value] : headers) head.emplace(name, value);
    httplib::MultipartFormDataItems items = {
        {file.field, file.bytes, file.filename, file.content_type}};
    try {
        auto client = connect(*parsed, timeout_);
        return to_response(client->Post(parsed->path, head, items));
    } catch (const std::exception& e) {
        return common::fail("HTTP request failed", e.what());
    }
}

}  // namespace network
