#pragma once
// The error of a device or socket operation: the system's text plus what kind of failure it
// was, so transports can tell a time-out (retry later, nothing sent) from a broken line, and
// how many bytes had already gone out when a write failed (a printer may hold part of a job).
// Converts to platform::Error where only the text matters.

#include "platform/result/result.h"

#include <cstddef>
#include <expected>
#include <string>

namespace platform::io {

enum class ErrorKind {
    other,
    timed_out,      // nothing arrived or could be sent within the time-out
    not_found,      // no such device, host or file
    access_denied,  // permission denied, or the device is open elsewhere
    disconnected,   // the peer or device went away (hang-up, reset, closed)
};

struct IoError {
    ErrorKind kind = ErrorKind::other;
    std::string text;
    std::size_t bytes_done = 0;  // bytes transferred before the failure (writes)

    bool timed_out() const { return kind == ErrorKind::timed_out; }
    platform::Error error() const { return platform::Error{text}; }
};

template <class T>
using IoResult = std::expected<T, IoError>;

inline std::unexpected<IoError> io_fail(ErrorKind kind, std::string text, std::size_t done = 0) {
    return std::unexpected(IoError{kind, std::move(text), done});
}

// The error for an errno value, with its kind and the system's text.
IoError from_errno(int err, std::size_t bytes_done = 0);

}  // namespace platform::io
