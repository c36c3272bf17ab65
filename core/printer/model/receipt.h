#pragma once
// The receipt of one delivery, stored with its durable job and answered to callers, and the
// outcome type every print entry point returns. The JSON form is a stored format: 14 keys in
// fixed order.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/model/status_report.h"

#include <cstdint>
#include <optional>
#include <string>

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

// A receipt or an error text.
using PrintOutcome = common::Result<PrintReceipt>;

}  // namespace printer::inline model
