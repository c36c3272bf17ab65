#include "webview/shell/request_head.h"

#include <algorithm>

namespace shell {

namespace {

bool same_ascii_words(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string_view> RequestHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_ascii_words(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<std::string_view> RequestHead::query_value(std::string_view key) const {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        if (pair.substr(0, equals) == key) {
            return equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool RequestHead::has_body() const {
    if (header("Transfer-Encoding")) return true;
    const auto length = header("Content-Length");
    return length && *length != "0";
}

std::optional<std::size_t> head_length(std::string_view bytes) {
    const auto end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    return end + 4;
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
    RequestHead out;
    const auto line_end = head.find("\r\n");
    if (line_end == std::string_view::npos) return std::nullopt;
    const std::string_view line = head.substr(0, line_end);
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == 0 || second == std::string_view::npos || second == first + 1) return std::nullopt;
    out.method = line.substr(0, first);
    out.target = line.substr(first + 1, second - first - 1);
    if (!line.substr(second + 1).starts_with("HTTP/1.")) return std::nullopt;
    out.path = out.target.substr(0, out.target.find('?'));
    std::string_view rest = head.substr(line_end + 2);
    while (!rest.empty() && !rest.starts_with("\r\n")) {
        const auto end = rest.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view field = rest.substr(0, end);
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        out.headers.emplace_back(field.substr(0, colon), trimmed(field.substr(colon + 1)));
        rest.remove_prefix(end + 2);
    }
    return out;
}

}  // namespace shell
