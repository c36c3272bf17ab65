#pragma once
// Internal: the column list of a reported record and the mapping of one row to it, shared by
// cancelling and listing.

#include "core/printer/durable/store.h"

#include <span>

namespace printer::durable::detail {

inline constexpr const char* kRecordColumns =
    "job_id, state, printer_id, printer_name, physical_key, protocol, connection, "
    "idempotency_key, fingerprint, action_kind, payload_bytes, attempt_count, created_at_ms, "
    "updated_at_ms, accepted_at_ms, last_error, receipt_json";

// Maps the current row (columns in kRecordColumns order); fails only on an undecodable
// receipt: "decode durable receipt for <job id>: <error>".
common::Result<DurableJobRecord> read_record(const sql::Statement& row);

// Rebuilds a DurableJob from config_json, action_kind, action_json and payload.
common::Result<DurableJob> decode_job(std::string job_id, const std::string& config_json,
                                      std::string_view kind, std::string_view action_json,
                                      std::span<const std::uint8_t> payload);

}  // namespace printer::durable::detail
