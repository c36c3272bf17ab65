#pragma once
// The error of every printer transport operation (TCP, serial, spooler, status): a message
// and whether the cause was a time-out. Also the rule for a failed write: once any byte may
// have reached the printer, the message carries the "DELIVERY_UNCERTAIN:" prefix so nothing
// replays the job on its own.

#include "platform/io/io_error.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace printer::inline model {

struct TransportError {
    std::string message;
    bool timed_out = false;
};

template <class T>
using TransportResult = std::expected<T, TransportError>;

using IoError = platform::io::IoError;

// Result of a successful send, consumed by the receipt.
struct SendResult {
    std::uint64_t bytes = 0;
    std::uint8_t attempts = 1;
    bool reused = false;
};

// "<context>: <cause>", timed_out from the cause.
TransportError transport_error(std::string_view context, const IoError& cause);

// The plain form when nothing was written and the phase is "write"; otherwise
// "DELIVERY_UNCERTAIN: <context>: <cause> (<n> bytes written, phase=<phase>); automatic replay
// suppressed".
TransportError transport_write_failure(const IoError& cause, std::uint64_t bytes_written,
                                       std::string_view phase, std::string_view context);

inline std::unexpected<TransportError> transport_fail(std::string message, bool timed_out = false) {
    return std::unexpected(TransportError{std::move(message), timed_out});
}

}  // namespace printer::inline model
