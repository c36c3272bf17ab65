#pragma once
// The head of a request as the connection gate sees it before any worker does: just enough to
// judge the request (its path, the token it carries, its origin, whether a body follows).
// httplib parses the same bytes again, in full, once a worker answers the request.
//
// Views into the caller's bytes; they live as long as those do.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

struct RequestHead {
    std::string_view method;
    std::string_view target;                                             // as sent, query included
    std::string_view path;                                               // the target up to its "?"
    std::vector<std::pair<std::string_view, std::string_view>> headers;  // values trimmed

    // The first header of that name (ASCII case ignored).
    std::optional<std::string_view> header(std::string_view name) const;
    // The raw value of `key` in the query ("a=1&token=x": "x" for "token").
    std::optional<std::string_view> query_value(std::string_view key) const;
    // A Content-Length other than 0, or any Transfer-Encoding.
    bool has_body() const;
};

// The length of the head including its blank line, once "\r\n\r\n" is in `bytes`.
std::optional<std::size_t> head_length(std::string_view bytes);

// Parses a head (its bytes up to and including the blank line); nullopt when it is not an
// HTTP/1.x request head.
std::optional<RequestHead> parse_request_head(std::string_view head);

}  // namespace shell
