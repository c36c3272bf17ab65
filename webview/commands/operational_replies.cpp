#include "webview/commands/operational_replies.h"

#include <cmath>

namespace commands {

json::OrderedJson record_pack_json(const operational::RecordPackResult& r) {
    json::OrderedJson out = json::OrderedJson::object();
    out["success"] = true;
    out["packId"] = r.pack_id;
    out["boxId"] = r.box_id;
    out["boxNumber"] = r.box_number;
    out["newBoxCreated"] = r.new_box_created;
    out["barcodeValue"] = r.barcode_value;
    return out;
}

json::Json close_box_json(bool closed) {
    return json::Json{{"success", closed}};
}

json::Json deleted_pack_json(const operational::DeletedPack& deleted) {
    return json::Json{{"success", true}, {"boxId", deleted.box_id}};
}

json::Json deleted_box_json(const operational::DeletedBox& deleted) {
    return json::Json{{"success", true}, {"palletId", deleted.pallet_id}};
}

json::Json close_pallet_json(const std::optional<std::int64_t>& closed_pallet) {
    if (!closed_pallet) return json::Json{{"success", false}};
    return json::Json{{"success", true}, {"palletId", *closed_pallet}};
}

json::Json pallet_render_json(const std::optional<operational::PalletRenderData>& data) {
    if (!data) return nullptr;
    const operational::PalletLabelGroups& g = data->groups;
    json::Json items = json::Json::array();
    for (const operational::PalletLabelItem& item : g.items) {
        items.push_back(json::Json{
            {"name", item.name},
            {"article", item.article},
            {"quantity", item.quantity},
            {"batch_number", item.batch_number},
            {"production_date_batch", item.production_date_batch},
            {"exp_date_full", item.exp_date_full},
            {"weight_netto_pack", item.weight_netto_pack},
            {"weight_brutto_pack", item.weight_brutto_pack},
            {"weight_netto_batch", item.weight_netto_batch},
            {"weight_brutto_batch", item.weight_brutto_batch},
            {"weight_netto_nomenclature", item.weight_netto_nomenclature},
            {"weight_brutto_nomenclature", item.weight_brutto_nomenclature},
        });
    }
    return json::Json{
        {"shipping_date", g.shipping_date},
        {"production_date", g.production_date},
        {"total_count", g.total_count},
        {"total_places", g.total_places},
        {"total_boxes", g.total_boxes},
        {"weight_total", g.weight_total},
        {"weight_netto_pallet", g.weight_netto_pallet},
        {"weight_brutto_pallet", g.weight_brutto_pallet},
        {"items", std::move(items)},
        {"pallet_number", data->pallet_number},
        {"operator_name", data->operator_name},
        {"hasOpenBox", data->has_open_box},
    };
}

json::Json open_pallet_content_json(const std::optional<operational::OpenPalletContent>& content) {
    if (!content) return nullptr;
    return json::Json{{"pallet", operational::row_json(content->pallet)},
                      {"openBox", operational::optional_row_json(content->open_box)},
                      {"boxesInPallet", operational::rows_json(content->boxes_in_pallet)},
                      {"packsInCurrentBox", operational::rows_json(content->packs_in_current_box)}};
}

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
    out["boxNetWeight"] = 0.0;
    if (c.current_box) {
        out["currentBoxId"] = c.current_box->id;
        out["currentBoxNumber"] = c.current_box->number;
        out["boxNetWeight"] =
            std::isfinite(c.box_net_weight) ? json::Json(c.box_net_weight) : json::Json(nullptr);
    }
    return out;
}

json::Json station_info_json(const std::optional<operational::StationInfo>& info) {
    if (!info) return json::Json{{"uuid_client", nullptr}, {"station_number", nullptr}};
    return json::Json{
        {"uuid_client", info->uuid},
        {"station_name", info->name ? json::Json(*info->name) : json::Json(nullptr)},
        {"station_number", info->number ? json::Json(*info->number) : json::Json(nullptr)}};
}

json::OrderedJson operator_json(const operational::OperatorSummary& op) {
    json::OrderedJson entry;
    entry["uuid"] = op.uuid;
    entry["full_name"] = op.full_name;
    entry["short_code"] = op.short_code;
    entry["has_pin"] = op.has_pin;
    return entry;
}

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
