#pragma once
// What the weighing screen, the rail and the operator login show of the back end's workstation
// snapshot: the station number, who is logged in and the operator list, the product the
// station works on, its counters and the dates. UI thread only; fixed Russian texts.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/workstation.h"

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <utility>

namespace native_runtime {

// The weight on screen in kilograms; a decimal comma reads as a point, anything else as 0.
double screen_weight_kg(const QString& text);

// Today and yesterday of the station's local date.
std::pair<QString, QString> today_and_yesterday(std::chrono::year_month_day today);

// One row of the login list: name, short_code, id, has_pin, and current when the operator is
// the one remembered as last logged in.
QVariantMap operator_list_row(const operational::OperatorSummary& op,
                              const std::optional<std::string>& highlighted_id);

// Writes the picker rows and keeps the products behind them for select_product.
void apply_picker_products(NativeRuntime& runtime, std::vector<native_ui::NativeProduct> products);

// The pallet, total and last-pack counters always; the packs in the box and the box number
// only when the counters belong to the product on screen.
void apply_selection_counters(weighing::RootState& root, const native_ui::NativeCounters& counters,
                              bool for_current_product);

// The product whose box and pallet counters the page shown displays: the fixed-weight and
// print task screens show their own product's, every other page the weighing screen's. Counters
// of any other product must not reach the screen, or a late reload shows a foreign box.
std::optional<std::int64_t> counters_product(const NativeRuntime& runtime);

// Applies a snapshot. `take_selection` when it answers the operator's choice of a product; a
// plain reload keeps the product the operator chose.
void status_header(NativeRuntime& runtime, native_ui::WorkstationSnapshot snapshot,
                   bool take_selection, std::chrono::year_month_day today);

}  // namespace native_runtime
