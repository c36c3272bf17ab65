/*
 * Builds the JSON replies for the pack, box, pallet, pan, counter, station, operator and print job
 * commands from the structs those operations return. The functions keep no state and check nothing
 * themselves: a command body handles errors first and passes in a finished result. Refusals are
 * ordinary replies with "success" false, told apart by the extra key they carry. For the
 * json::OrderedJson forms, the order of the assignments is the order of the keys in the reply.
 */
#include "webview/commands/operational_replies.h"

#include <cmath>

namespace commands {

// On success, record_pack adds "closedBox" to this object when the pack filled its box, so the
// result has to stay an object that can take further keys.
json::OrderedJson record_pack_json(const operational::RecordPackResult& r) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = true;
    out["packId"] = r.pack_id;
    out["packNumber"] = r.number;
    out["boxId"] = r.box_id;
    out["boxNumber"] = r.box_number;
    out["newBoxCreated"] = r.new_box_created;
    out["barcodeValue"] = r.barcode_value;
    return out;
}

json::OrderedJson product_refusal_json(std::optional<std::int64_t> chosen) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = false;
    out["productRefused"] = true;
    // The key is present in both cases: a chosen product 17 gives 17, no chosen product gives
    // null.
    out["chosenProduct"] = chosen ? json::OrderedJson(*chosen) : json::OrderedJson(nullptr);
    out["error"] = "товар экрана сменился: упаковка не записана";
    return out;
}

// An empty screen means that no screen keeps the box's product. The view is copied into a string,
// so the reply does not depend on the caller's text staying alive.
json::OrderedJson box_elsewhere_json(const operational::OpenBoxElsewhere& box,
                                     std::optional<std::string_view> screen) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = false;
    out["boxElsewhere"] = {
        {"boxId", box.box_id},
        {"boxNumber", box.box_number},
        {"productId", box.product_id},
        {"productName", box.product_name},
        {"inCatalogue", box.product_in_catalogue},
        {"hasBoxLabel", box.has_box_label},
        {"packs", box.packs},
        {"screen", screen ? json::OrderedJson(std::string(*screen)) : json::OrderedJson(nullptr)}};
    out["error"] = std::string(operational::kBoxOfAnotherProductOpen);
    return out;
}

// Sends the same "panPack" object as pan_refusal_json, but without a "panRefused" kind.
json::OrderedJson load_has_pack_json(const pan::PanPack& pack) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = false;
    out["panPack"] = pan::pan_pack_json(pack);
    return out;
}

// "success" and "panRefused" are sent for every kind; the two blocks below add keys for has_pack
// and no_item alone.
json::OrderedJson pan_refusal_json(const pan::Refusal& refusal) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = false;
    out["panRefused"] = std::string(pan::refusal_name(refusal.kind));
    // Both tests are needed, since the pack is optional and is dereferenced below. A has_pack
    // refusal without a pack sends just the kind.
    if (refusal.kind == pan::RefusalKind::has_pack && refusal.pack) {
        // The question names the pack, the gross it was recorded at and the reading now.
        out["panPack"] = pan::pan_pack_json(*refusal.pack);
        out["pack"] = out["panPack"];
        // Unset optionals become null instead of leaving the key out: a reading of 2.5 gives 2.5,
        // no reading gives null.
        out["nowKg"] = refusal.now_kg ? json::OrderedJson(*refusal.now_kg) : nullptr;
        out["likely"] = refusal.likely
                            ? json::OrderedJson(std::string(pan::likely_name(*refusal.likely)))
                            : nullptr;
        // A load found at the start was not watched since its pack: the question says so.
        out["foundAt"] = refusal.found_at
                             ? json::OrderedJson(std::string(pan::found_at_name(*refusal.found_at)))
                             : nullptr;
    }
    if (refusal.kind == pan::RefusalKind::no_item) {
        // The words say the net asked for and the least an item of the product weighs.
        out["netKg"] = refusal.net_kg ? json::OrderedJson(*refusal.net_kg) : nullptr;
        out["floorKg"] = refusal.floor_kg ? json::OrderedJson(*refusal.floor_kg) : nullptr;
    }
    return out;
}

// Shared by close_box_json and the reply of record_pack, so a box closed by hand and one closed by
// its last pack reach the page with the same keys.
json::Json closed_box_json(const operational::ClosedBox& box) {
    return json::Json{{"boxId", box.id},
                      {"boxNumber", box.number},
                      {"packs", box.packs},
                      {"limit", box.limit},
                      {"weightNetto", box.weight_netto},
                      {"weightBrutto", box.weight_brutto}};
}

json::Json close_box_json(const std::optional<operational::ClosedBox>& closed) {
    // An empty optional means the operation ran but closed no box; a database error is a separate
    // failure in the caller's result.
    if (!closed) return json::Json{{"success", false}};
    return json::Json{{"success", true}, {"closedBox", closed_box_json(*closed)}};
}

json::Json deleted_pack_json(const operational::DeletedPack& deleted) {
    return json::Json{{"success", true}, {"boxId", deleted.box_id}};
}

// Passed as a function pointer to delete_by_id, which deduces one type from both this parameter
// and the delete function, so the two must name the same struct.
json::Json deleted_box_json(const operational::DeletedBox& deleted) {
    return json::Json{{"success", true}, {"palletId", deleted.pallet_id}};
}

json::Json close_pallet_json(const std::optional<std::int64_t>& closed_pallet) {
    // No "error" key here: close_pallet adds one only when the operation itself failed, which
    // keeps that case distinct from no pallet being open.
    if (!closed_pallet) return json::Json{{"success", false}};
    return json::Json{{"success", true}, {"palletId", *closed_pallet}};
}

json::Json pallet_render_json(const std::optional<operational::PalletRenderData>& data) {
    if (!data) return nullptr;
    return operational::pallet_render_json(*data);
}

json::Json open_pallet_content_json(const std::optional<operational::OpenPalletContent>& content) {
    if (!content) return nullptr;
    return json::Json{{"pallet", operational::row_json(content->pallet)},
                      {"openBox", operational::optional_row_json(content->open_box)},
                      {"boxesInPallet", operational::rows_json(content->boxes_in_pallet)},
                      {"packsInCurrentBox", operational::rows_json(content->packs_in_current_box)}};
}

// The box keys get their values for "no open box" first and are overwritten when there is one, so
// the page receives the full set of keys either way.
json::Json counters_json(const operational::Counters& c) {
    json::Json out = json::Json::object();
    out["lastPackNumber"] = c.last_pack_number;
    out["lastBoxNumber"] = c.last_box_number;
    out["totalUnits"] = c.total_units;
    out["totalBoxes"] = c.total_boxes;
    out["boxesInPallet"] = c.boxes_in_pallet;
    out["currentBoxId"] = nullptr;
    out["currentBoxNumber"] = nullptr;
    out["unitsInBox"] = c.units_in_box;
    // Without a current box the weight stays 0.0, whatever c.box_net_weight holds.
    out["boxNetWeight"] = 0.0;
    if (c.current_box) {
        out["currentBoxId"] = c.current_box->id;
        out["currentBoxNumber"] = c.current_box->number;
        // JSON has no NaN or infinity, so an open box with such a weight sends null: 12.4 gives
        // 12.4, NaN gives null, and 0.0 remains a real weight.
        out["boxNetWeight"] =
            std::isfinite(c.box_net_weight) ? json::Json(c.box_net_weight) : json::Json(nullptr);
    }
    return out;
}

json::Json station_info_json(const std::optional<operational::StationInfo>& info) {
    // This form leaves out "station_name", while a station that merely has no name sends that key
    // as null.
    if (!info) return json::Json{{"uuid_client", nullptr}, {"station_number", nullptr}};
    return json::Json{
        {"uuid_client", info->uuid},
        {"station_name", info->name ? json::Json(*info->name) : json::Json(nullptr)},
        {"station_number", info->number ? json::Json(*info->number) : json::Json(nullptr)}};
}

json::OrderedJson operator_json(const operational::OperatorSummary& op) {
    // Starts as JSON null and becomes an object at the first key assignment.
    json::OrderedJson entry;
    entry["uuid"] = op.uuid;
    entry["full_name"] = op.full_name;
    entry["short_code"] = op.short_code;
    // Only whether a PIN exists is sent, not the PIN.
    entry["has_pin"] = op.has_pin;
    return entry;
}

// "success" is true for whatever progress is passed in; how the job itself stands is told by
// "status" and the two quantities.
json::Json print_job_progress_json(const operational::PrintJobProgress& p) {
    return json::Json{{"success", true},
                      {"status", p.status},
                      {"printed_qty", p.printed_qty},
                      {"quantity", p.quantity}};
}

json::Json completed_print_job_json(const operational::CompletedPrintJob& completed) {
    return json::Json{{"success", true}, {"discardedEmptyBoxes", completed.discarded_empty_boxes}};
}

json::Json print_job_deleted_json() {
    return json::Json{{"success", true}};
}

}  // namespace commands
