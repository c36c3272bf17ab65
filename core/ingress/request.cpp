#include "core/ingress/request.h"

#include "core/common/text.h"

#include "core/operational/database.h"

#include <charconv>
#include <vector>

namespace ingress {
namespace {

// Decodes one UTF-8 code point at `i` (input already known to be valid UTF-8).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        std::size_t len = 1;
        char32_t c = decode_at(s, i, len);
        if (is_white_space(c)) {
            if (start != std::string_view::npos) tokens.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos) tokens.push_back(s.substr(start));
    return tokens;
}

std::string_view trim_white_space(std::string_view s) {
    auto tokens_start = [&]() {
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t len = 1;
            if (!is_white_space(decode_at(s, i, len))) break;
            i += len;
        }
        return i;
    };
    s.remove_prefix(tokens_start());
    // Trailing: walk forward remembering the end of the last non-space code point.
    std::size_t end = 0, i = 0;
    while (i < s.size()) {
        std::size_t len = 1;
        bool space = is_white_space(decode_at(s, i, len));
        i += len;
        if (!space) end = i;
    }
    return s.substr(0, end);
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::uint64_t> parse_content_length(std::string_view v) {
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

}  // namespace

common::Result<RequestHead> parse_request_head(std::string_view head) {
    if (!common::is_valid_utf8(head)) return common::fail("Request headers must be UTF-8");
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        auto end = head.find("\r\n", start);
        lines.push_back(head.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    auto tokens = split_white_space(lines.front());
    if (tokens.empty()) return common::fail("Missing HTTP method");
    if (tokens.size() < 2) return common::fail("Missing request path");
    if (tokens.size() < 3) return common::fail("Missing HTTP version");
    if (tokens.size() > 3 || tokens[2].size() < 7 || !tokens[2].starts_with("HTTP/1.")) {
        return common::fail("Malformed request line");
    }
    RequestHead out;
    out.method = tokens[0];
    out.path = tokens[1];
    bool have_length = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto colon = lines[i].find(':');
        if (colon == std::string_view::npos) return common::fail("Malformed request header");
        std::string_view name = lines[i].substr(0, colon);
        std::string_view value = trim_white_space(lines[i].substr(colon + 1));
        if (iequals(name, "content-length")) {
            if (have_length) return common::fail("Duplicate Content-Length");
            auto n = parse_content_length(value);
            if (!n) return common::fail("Invalid Content-Length");
            out.content_length = *n;
            have_length = true;
        } else if (iequals(name, "transfer-encoding")) {
            if (!iequals(value, "identity"))
                return common::fail("Transfer-Encoding is not supported");
        } else if (iequals(name, "origin")) {
            out.from_browser = true;
        } else if (iequals(name, "sec-fetch-site") && !iequals(value, "none")) {
            out.from_browser = true;
        }
    }
    if (out.path.ends_with('/')) out.path.pop_back();
    return out;
}

std::optional<std::uint64_t> body_limit_for(std::string_view method, std::string_view path) {
    if (method != "POST") return std::nullopt;
    if (path == "/api/full_sync" || path == "/api/sync_db") return kSyncBodyLimit;
    if (path == "/api/print_job") return kPrintJobBodyLimit;
    return std::nullopt;
}

IngressReply json_reply(std::uint16_t status, const json::Json& value) {
    IngressReply reply{status, std::string("application/json"), {}};
    try {
        reply.body = value.dump();
    } catch (const json::Json::exception&) {
        reply.body = R"({"error":"Serialization error"})";
    }
    return reply;
}

IngressReply error_reply(std::uint16_t status, std::string_view message) {
    return json_reply(status, json::Json{{"error", std::string(message)}});
}

std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

std::string reply_head(const IngressReply& reply) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       std::string(reason_phrase(reply.status)) + "\r\n";
    head += "Connection: close\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (reply.content_type) head += "Content-Type: " + *reply.content_type + "\r\n";
    head += "\r\n";
    return head;
}

}  // namespace ingress
