#pragma once
// One request of the ingress listener and its reply, and the parsing of a request head.
// HTTP/1.x only: one request per connection, no keep-alive, no chunked bodies, the query
// string is part of the path.

#include "core/common/result.h"
#include "core/ingress/peer.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ingress {

inline constexpr std::uint64_t kSyncBodyLimit = 67'108'864;
inline constexpr std::uint64_t kPrintJobBodyLimit = 1'048'576;
inline constexpr std::size_t kHeadLimit = 16'384;
inline constexpr std::uint64_t kDrainLimit = 2'097'152;

struct IngressRequest {
    std::string method;  // as received
    std::string path;    // one trailing "/" removed
    std::string body;    // empty unless the route takes a body
    PeerAddress peer;
};

struct IngressReply {
    std::uint16_t status = 200;
    std::optional<std::string> content_type;
    std::string body;
};

// What the head says about the request.
struct RequestHead {
    std::string method;
    std::string path;
    std::uint64_t content_length = 0;
    // Sent by browsers only: an "Origin" header, or a "Sec-Fetch-Site" other than "none".
    bool from_browser = false;
};

// Parses the head (the bytes before CR LF CR LF). Errors, the texts of the 400 reply:
// "Request headers must be UTF-8", "Missing HTTP method", "Missing request path",
// "Missing HTTP version", "Malformed request line", "Malformed request header",
// "Duplicate Content-Length", "Invalid Content-Length", "Transfer-Encoding is not supported".
common::Result<RequestHead> parse_request_head(std::string_view head);

// The body limit of a body-carrying route; none for every other method and path.
std::optional<std::uint64_t> body_limit_for(std::string_view method, std::string_view path);

// Compact JSON with ascending keys and Content-Type "application/json"; a value that cannot be
// encoded gives {"error":"Serialization error"} with the same status.
IngressReply json_reply(std::uint16_t status, const json::Json& value);

// {"error": message}
IngressReply error_reply(std::uint16_t status, std::string_view message);

// "OK", "Bad Request", ... "Unknown" for a status without one.
std::string_view reason_phrase(std::uint16_t status);

// The status line and headers of a reply, ending with the blank line. No CORS headers: the
// listener serves the station server and programs on this machine, never web pages.
std::string reply_head(const IngressReply& reply);

}  // namespace ingress
