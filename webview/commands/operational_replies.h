#pragma once
// The JSON forms in which the page receives the results of the operational database's
// operations. The page reads these keys, so each form stays as the page knows it; objects of
// json::Json keep their keys sorted, the record-pack and operator forms keep their own order.

#include "core/json/strict.h"
#include "core/operational/boxes.h"
#include "core/operational/catalogue.h"
#include "core/operational/counters.h"
#include "core/operational/one_open_box.h"
#include "core/operational/packs.h"
#include "core/operational/pallets.h"
#include "core/operational/print_tasks.h"
#include "core/pan/pan_load.h"
#include "core/pan/record_on_pan.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace commands {

// {"success":true,"packId","boxId","boxNumber","newBoxCreated","barcodeValue"}
json::OrderedJson record_pack_json(const operational::RecordPackResult& result);
// A record refused because the screen's product the station holds is another (or none):
// {"success": false, "productRefused": true, "chosenProduct": <id> | null, "error"}.
json::OrderedJson product_refusal_json(std::optional<std::int64_t> chosen);
// A record refused beside another product's open box (nothing was recorded): {"success": false,
// "boxElsewhere": {"boxId", "boxNumber", "productId", "productName", "inCatalogue", "packs",
// "screen": "weighing" | "fixed_weight" | null (no screen keeps its product)}, "error"}.
json::OrderedJson box_elsewhere_json(const operational::OpenBoxElsewhere& box,
                                     std::optional<std::string_view> screen);
// An automatic pack refused: the load on the pan has its pack already; nothing was recorded.
// {"success":false,"panPack":{"packId","number","grossKg"}}
json::OrderedJson load_has_pack_json(const pan::PanPack& pack);
// A pack the pan refused; nothing was recorded. {"success":false,"panRefused":"has-pack" |
// "before-start" | "not-after-empty" | "no-load" | "load-gone" | "no-item"}; for has-pack also
// "panPack" (and the same object as "pack"), "nowKg", "likely" ("same" | "other" | null) and
// "foundAt"; for no-item "netKg" and "floorKg".
json::OrderedJson pan_refusal_json(const pan::Refusal& refusal);
// {"success":<closed>}
// A box closed with its own packs: {"boxId", "boxNumber", "packs", "limit", "weightNetto",
// "weightBrutto"}, what its label carries.
json::Json closed_box_json(const operational::ClosedBox& box);
// {"success": false} for a box that was not open, else {"success": true, "closedBox": {..}}.
json::Json close_box_json(const std::optional<operational::ClosedBox>& closed);
// {"success":true,"boxId":<the pack's box>}
json::Json deleted_pack_json(const operational::DeletedPack& deleted);
// {"success":true,"palletId":<the box's pallet>}
json::Json deleted_box_json(const operational::DeletedBox& deleted);
// {"success":true,"palletId":id}, or {"success":false} when no pallet was open.
json::Json close_pallet_json(const std::optional<std::int64_t>& closed_pallet);
// The label data with "pallet_number", "operator_name" and "hasOpenBox"; null when none.
json::Json pallet_render_json(const std::optional<operational::PalletRenderData>& data);
// {"pallet","openBox","boxesInPallet","packsInCurrentBox"}; null when no pallet is open.
json::Json open_pallet_content_json(const std::optional<operational::OpenPalletContent>& content);
// {"lastPackNumber","lastBoxNumber","totalUnits","totalBoxes","boxesInPallet","currentBoxId",
//  "currentBoxNumber","unitsInBox","boxNetWeight"}
json::Json counters_json(const operational::Counters& counters);
// {"uuid_client","station_name","station_number"}, or {"uuid_client":null,
// "station_number":null} when the station table is empty.
json::Json station_info_json(const std::optional<operational::StationInfo>& info);
// {"uuid","full_name","short_code","has_pin"}
json::OrderedJson operator_json(const operational::OperatorSummary& op);
// {"success":true,"status","printed_qty","quantity"}
json::Json print_job_progress_json(const operational::PrintJobProgress& progress);
// {"success":true,"discardedEmptyBoxes":n}
json::Json completed_print_job_json(const operational::CompletedPrintJob& completed);
// {"success":true}
json::Json print_job_deleted_json();

}  // namespace commands
