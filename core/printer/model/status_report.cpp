/*
 * Turns a printer's status report into JSON and back, both on its own and as the object nested in
 * a receipt, whose to_json and from_json call the ones here. Text takes the route through the
 * parser in deserialize, while a nested report comes to from_json already parsed. Because a
 * receipt fails when its report does, a required key renamed here also makes the stored receipts
 * that carry a report unreadable.
 */
#include "core/printer/model/status_report.h"

#include "core/printer/model/json_fields.h"

namespace printer::inline model {

json::OrderedJson PrinterStatusReport::to_json() const {
    json::OrderedJson j = json::OrderedJson::object();
    j["printerId"] = printer_id;
    j["printerName"] = printer_name;
    j["physicalKey"] = physical_key;
    j["protocol"] = protocol;
    j["connection"] = connection;
    j["reachable"] = reachable;
    j["status"] = status;
    j["details"] = details;
    j["supportsBidirectionalStatus"] = supports_bidirectional_status;
    j["responseBytes"] = response_bytes;
    j["responsePreview"] = or_null(response_preview);
    j["rawResponseHex"] = or_null(raw_response_hex);
    j["queriedAtMs"] = queried_at_ms;
    // Written as null when nothing was asked that way, so a report has 14 keys whatever its
    // values.
    j["statusAnswers"] = or_null(status_answers);
    return j;
}

std::string PrinterStatusReport::serialize() const {
    return to_json().dump();
}

common::Result<PrinterStatusReport> PrinterStatusReport::from_json(const json::Json& value) {
    // Kept in the order of to_json, which the array form of a report relies on.
    static constexpr const char* kKeys[] = {
        "printerId",     "printerName",     "physicalKey",
        "protocol",      "connection",      "reachable",
        "status",        "details",         "supportsBidirectionalStatus",
        "responseBytes", "responsePreview", "rawResponseHex",
        "queriedAtMs",   "statusAnswers"};
    FieldReader r(value, kKeys, "PrinterStatusReport");
    PrinterStatusReport rep;
    r.text("printerId", rep.printer_id);
    r.text("printerName", rep.printer_name);
    r.text("physicalKey", rep.physical_key);
    r.text("protocol", rep.protocol);
    r.text("connection", rep.connection);
    r.boolean("reachable", rep.reachable);
    r.text("status", rep.status);
    r.text_list("details", rep.details);
    r.boolean("supportsBidirectionalStatus", rep.supports_bidirectional_status);
    r.u64("responseBytes", rep.response_bytes);
    r.opt_text("responsePreview", rep.response_preview);
    r.opt_text("rawResponseHex", rep.raw_response_hex);
    r.u64("queriedAtMs", rep.queried_at_ms);
    r.opt_text("statusAnswers", rep.status_answers);
    // The reads above hand back no result of their own. Without this check a report lacking
    // `reachable` would pass with the default true, as if the printer had answered.
    if (auto err = r.error()) return std::unexpected(*err);
    return rep;
}

common::Result<PrinterStatusReport> PrinterStatusReport::deserialize(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error());
    return from_json(*value);
}

}  // namespace printer::inline model
