#pragma once
// The workstation as the weighing screen, the rail and the operator login see it: the product
// the station works on with its counters, the product and operator lists, the station's
// identity and who is logged in. Read only, except the operator's logout. Called on worker
// threads with a copy of the services.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/catalogue.h"
#include "core/session/session.h"
#include "native/native_ui/products.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native_ui {

struct WorkstationSnapshot {
    // The product asked for when it still exists; else none (a screen never takes another
    // screen's product, nor the first of the list).
    std::optional<std::int64_t> selection;
    NativeCounters counters;
    std::vector<NativeProduct> products;
    std::vector<operational::OperatorSummary> operators;  // active ones, by full name
    StationInfo station;
    std::optional<operational::OperatorSummary> session_operator;
    std::optional<std::string> session_operator_id;
    std::optional<std::string> last_operator_id;  // from "last-operator.json"
};

// A non-blank `search` narrows the product list; with a blank one the product asked for stays
// in the list even when it sorts beyond its first rows. Without a selection the counters show
// no box. Errors: "production operational state is not configured", "production session state is
// not configured", the reads' texts.
common::Result<WorkstationSnapshot> load_workstation_state(const ProductionServices& services,
                                                           std::optional<std::int64_t> product,
                                                           const std::string& search = {});

// Makes `new_id` the working product. With no current product the product of an open box
// counts as the current one. Refusals (shown to the operator as they are): "Товар
// больше не существует; обновите список номенклатуры", "Перед сменой товара закройте короб <box>
// (упаковок: <count>)", "Номенклатура обновилась; выберите товар повторно".
common::Result<WorkstationSnapshot> select_product(const ProductionServices& services,
                                                   std::optional<std::int64_t> current,
                                                   std::int64_t new_id);

// Logs the operator out unless a box (or, with a pallet printer, a pallet) is still open; the
// answer as session::logout_operator gives it, waiting for held packs as `wait` says. A logout
// announces "session-changed".
common::Result<json::OrderedJson> logout_operator(const ProductionServices& services,
                                                  const session::LogoutWait& wait = {});

}  // namespace native_ui
