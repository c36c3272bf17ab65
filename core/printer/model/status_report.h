#pragma once
// The answer to a printer status query. Its JSON form is stored inside receipts and answered
// to the front ends, so the keys and their order are fixed.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace printer::inline model {

struct PrinterStatusReport {
    std::string printer_id;
    std::string printer_name;
    std::string physical_key;
    std::string protocol;
    std::string connection;
    bool reachable = true;
    std::string status;
    std::vector<std::string> details;
    bool supports_bidirectional_status = false;
    std::uint64_t response_bytes = 0;
    std::optional<std::string> response_preview;
    std::optional<std::string> raw_response_hex;
    std::uint64_t queried_at_ms = 0;
    // For a TCP printer asked as behind a label: how it answered the queries (see
    // StatusAnswering); none where nothing was asked so.
    std::optional<std::string> status_answers;

    json::OrderedJson to_json() const;
    std::string serialize() const;
    // Every key is required except responsePreview, rawResponseHex and statusAnswers; unknown keys
    // ignored.
    static common::Result<PrinterStatusReport> from_json(const json::Json& value);
    static common::Result<PrinterStatusReport> deserialize(std::string_view text);

    friend bool operator==(const PrinterStatusReport&, const PrinterStatusReport&) = default;
};

}  // namespace printer::inline model
