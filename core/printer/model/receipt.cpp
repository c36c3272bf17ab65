/*
 * Turns a delivery receipt into its stored JSON and back. Writing goes from serialize through
 * to_json, which nests the status report's own object. Reading goes from deserialize through the
 * JSON parser to from_json, which settles the receipt's own fields before it hands the nested
 * report to that type's reader. A failure at any of these steps comes back as an error, without a
 * partly filled receipt.
 */
#include "core/printer/model/receipt.h"

#include "core/printer/model/json_fields.h"

namespace printer::inline model {

json::OrderedJson PrintReceipt::to_json() const {
    json::OrderedJson j = json::OrderedJson::object();
    j["printerId"] = printer_id;
    j["physicalKey"] = physical_key;
    j["bytes"] = bytes;
    j["queueMs"] = queue_ms;
    j["sendMs"] = send_ms;
    j["attempts"] = attempts;
    j["reusedConnection"] = reused_connection;
    j["deliveryState"] = delivery_state;
    j["confirmationMode"] = confirmation_mode;
    j["idempotencyKey"] = or_null(idempotency_key);
    j["deduplicated"] = deduplicated;
    j["durableJobId"] = or_null(durable_job_id);
    j["durableState"] = or_null(durable_state);
    // The one key that depends on its value: without a report the object has 13 keys, not 14.
    if (status_report) j["statusReport"] = status_report->to_json();
    return j;
}

std::string PrintReceipt::serialize() const {
    return to_json().dump();
}

common::Result<PrintReceipt> PrintReceipt::from_json(const json::Json& value) {
    // Same order as to_json writes; since a bare array of values is read too, a key added or moved
    // there has to change here alike.
    static constexpr const char* kKeys[] = {
        "printerId",    "physicalKey",      "bytes",         "queueMs",          "sendMs",
        "attempts",     "reusedConnection", "deliveryState", "confirmationMode", "idempotencyKey",
        "deduplicated", "durableJobId",     "durableState",  "statusReport"};
    FieldReader r(value, kKeys, "PrintReceipt");
    PrintReceipt p;
    r.text("printerId", p.printer_id);
    r.text("physicalKey", p.physical_key);
    r.u64("bytes", p.bytes);
    r.u64("queueMs", p.queue_ms);
    r.u64("sendMs", p.send_ms);
    r.u8("attempts", p.attempts);
    r.boolean("reusedConnection", p.reused_connection);
    r.text("deliveryState", p.delivery_state);
    r.text("confirmationMode", p.confirmation_mode);
    r.opt_text("idempotencyKey", p.idempotency_key);
    r.boolean("deduplicated", p.deduplicated);
    r.opt_text("durableJobId", p.durable_job_id);
    r.opt_text("durableState", p.durable_state);
    const json::Json* report = r.optional_value("statusReport");
    // Asked before the report is parsed, so an error in the receipt's own fields is the one told.
    if (auto err = r.error()) return std::unexpected(*err);
    if (report) {
        auto rep = PrinterStatusReport::from_json(*report);
        // An unreadable report fails the whole receipt, with the field's name added to the cause.
        if (!rep) return common::fail("field `statusReport`", rep.error());
        p.status_report = std::move(*rep);
    }
    return p;
}

common::Result<PrintReceipt> PrintReceipt::deserialize(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error());
    return from_json(*value);
}

}  // namespace printer::inline model
