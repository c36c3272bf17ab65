#pragma once
// The receipt of one delivery, stored with its durable job and answered to callers, and the
// outcome type every print entry point returns. The JSON form is a stored format: 14 keys in
// fixed order.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/model/printer_hold.h"
#include "core/printer/model/status_report.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace printer::inline model {

struct PrintReceipt {
    std::string printer_id;
    std::string physical_key;
    std::uint64_t bytes = 0;
    std::uint64_t queue_ms = 0;
    std::uint64_t send_ms = 0;
    std::uint8_t attempts = 1;
    bool reused_connection = false;
    std::string delivery_state;     // "transport-accepted", "spooler-accepted", ...
    std::string confirmation_mode;  // "transport-write", "windows-spooler", ...
    std::optional<std::string> idempotency_key;
    bool deduplicated = false;
    std::optional<std::string> durable_job_id;
    std::optional<std::string> durable_state;
    std::optional<PrinterStatusReport> status_report;

    // Absent optional texts as null; statusReport left out when absent.
    json::OrderedJson to_json() const;
    std::string serialize() const;
    // An object or an array of the 14 values; the ten plain fields and `deduplicated` are
    // required, unknown keys ignored.
    static common::Result<PrintReceipt> from_json(const json::Json& value);
    static common::Result<PrintReceipt> deserialize(std::string_view text);

    friend bool operator==(const PrintReceipt&, const PrintReceipt&) = default;
};

// Why a delivery gave no receipt. `uncertain`: the label may have reached the printer (bytes
// were written, a spooler job was handed over and its end not seen, or the wait for the
// printer's worker ran out), so it may be on paper and nothing sends it again on its own.
// Otherwise the label failed: not one byte of it left the station. Callers decide on the flag,
// never on the text. `held`: the printer answered behind the label that it is in a state that
// holds it (PrinterHold; always with `uncertain`, since the label waits in the printer and may
// come out later).
struct DeliveryError : common::Error {
    bool uncertain = false;
    PrinterHold held = PrinterHold::none;

    DeliveryError() = default;
    // Implicit, so every plain error (`common::fail(...)`) is a failed delivery.
    DeliveryError(common::Error error, bool may_have_printed = false)
        : common::Error(std::move(error)), uncertain(may_have_printed) {}
};

// A receipt, or why there is none. [[nodiscard]] as common::Result is.
class [[nodiscard]] PrintOutcome : public std::expected<PrintReceipt, DeliveryError> {
  public:
    using Base = std::expected<PrintReceipt, DeliveryError>;
    using Base::Base;
    PrintOutcome(const Base& other) : Base(other) {}
    PrintOutcome(Base&& other) : Base(std::move(other)) {}
};

// A delivery that may have put the label on paper: `text` says why it is not confirmed.
inline std::unexpected<DeliveryError> delivery_unconfirmed(std::string text) {
    return std::unexpected(DeliveryError{common::Error{std::move(text)}, true});
}

// A printer that has the label answered that it is stopped: the label prints when it is ready.
inline std::unexpected<DeliveryError> delivery_held(PrinterHold hold, std::string text) {
    DeliveryError error{common::Error{std::move(text)}, true};
    error.held = hold;
    return std::unexpected(std::move(error));
}

// Why the printer holds the label, or PrinterHold::none.
inline PrinterHold held_at_printer(const PrintOutcome& outcome) {
    return outcome ? PrinterHold::none : outcome.error().held;
}

// The outcome is neither accepted nor surely failed: the label may be on paper.
inline bool delivery_uncertain(const PrintOutcome& outcome) {
    return !outcome && outcome.error().uncertain;
}

}  // namespace printer::inline model
