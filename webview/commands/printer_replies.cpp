/*
 * Copies one stored printer job into the ordered JSON object the page reads, without changing the
 * record.
 */
#include "webview/commands/printer_replies.h"

#include "core/printer/model/json_fields.h"

namespace commands {

using printer::or_null;

// Assignment order is the key order the page relies on, so a new key placed in the middle shifts
// those after it.
json::OrderedJson durable_job_json(const printer::durable::DurableJobRecord& job) {
    json::OrderedJson j = json::OrderedJson::object();
    j["jobId"] = job.job_id;
    j["state"] = job.state;
    j["printerId"] = job.printer_id;
    j["printerName"] = job.printer_name;
    j["physicalKey"] = job.physical_key;
    j["protocol"] = job.protocol;
    j["connection"] = job.connection;
    j["idempotencyKey"] = or_null(job.idempotency_key);
    j["fingerprint"] = job.fingerprint;
    j["actionKind"] = job.action_kind;
    j["payloadBytes"] = job.payload_bytes;
    j["attemptCount"] = job.attempt_count;
    j["createdAtMs"] = job.created_at_ms;
    j["updatedAtMs"] = job.updated_at_ms;
    j["acceptedAtMs"] = or_null(job.accepted_at_ms);
    j["lastError"] = or_null(job.last_error);
    // A job without a receipt still sends the key, as null; the receipt is dereferenced only after
    // the check.
    j["receipt"] = job.receipt ? job.receipt->to_json() : json::OrderedJson(nullptr);
    return j;
}

}  // namespace commands
