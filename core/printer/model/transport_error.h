#pragma once
// The error of every printer transport operation (TCP, serial, spooler, status): a message,
// whether the cause was a time-out, and whether the label may have reached the printer
// (`uncertain`). Also the rule for a failed write: once any byte may have reached the printer
// the error is uncertain, so nothing replays the job on its own. Callers decide on the flag;
// the message of an uncertain write keeps its "DELIVERY_UNCERTAIN:" prefix only for the people
// and the stored rows that read it.

#include "core/printer/model/text.h"
#include "platform/io/io_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace printer::inline model {

struct TransportError {
    std::string message;
    bool timed_out = false;
    // Bytes of the job may have reached the printer (a write cut short after its first byte, a
    // job handed to the spooler whose end was not seen): the label may be on paper. False means
    // not one byte of it left the station.
    bool uncertain = false;
};

template <class T>
using TransportResult = std::expected<T, TransportError>;

using IoError = platform::io::IoError;

// Result of a successful send, consumed by the receipt.
struct SendResult {
    std::uint64_t bytes = 0;
    std::uint8_t attempts = 1;
    bool reused = false;
    // The whole answer to the status query that followed the label on its connection, when
    // one was asked: whether it lets the label count as taken is read above the transport.
    std::optional<Bytes> status_answer;
};

// "<context>: <cause>", timed_out from the cause.
TransportError transport_error(std::string_view context, const IoError& cause);

// The plain form when nothing was written and the phase is "write"; otherwise uncertain, with
// the text "DELIVERY_UNCERTAIN: <context>: <cause> (<n> bytes written, phase=<phase>); automatic
// replay suppressed".
TransportError transport_write_failure(const IoError& cause, std::uint64_t bytes_written,
                                       std::string_view phase, std::string_view context);

inline std::unexpected<TransportError> transport_fail(std::string message, bool timed_out = false) {
    return std::unexpected(TransportError{std::move(message), timed_out});
}

}  // namespace printer::inline model
