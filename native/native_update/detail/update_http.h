#pragma once
// The update feed's HTTP client: one GET with the update client's settings (user agent,
// 5 s to connect, 45 s per wait for the head and for each body read) and its own redirect
// rule. Every address of the road, the first and every redirect target, must pass
// validate_update_url: https, or plain http to a loopback host only while the insecure switch
// is on. The body is handed over in pieces as it arrives, never collected here.

#include "core/common/result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace native_update::detail {

struct FetchHandlers {
    // The final response's declared Content-Length (none when it declared none); an error
    // ends the transfer with that error before any body byte is read.
    std::function<common::Status(std::optional<std::uint64_t>)> on_head;
    // Each piece of the body in order; an error ends the transfer with that error.
    std::function<common::Status(std::string_view)> on_chunk;
};

struct FetchLimits {
    std::chrono::seconds connect{5};
    std::chrono::seconds read{45};
};

// Errors: the URL rule's text for the first address; "redirect to <address> refused: <rule's
// text>"; "too many redirects"; "HTTP status <code>" for 400-599; "connection timed out" and
// "read timed out" when a limit ran out (the screen's advice looks for "timed out"); the
// transport's text otherwise; whatever a handler returned.
common::Status fetch(const std::string& url, const FetchHandlers& handlers,
                     const FetchLimits& limits = {});

}  // namespace native_update::detail
