#pragma once
// The working snapshot the weighing screen shows: the station, the products the picker lists,
// the product the station works on and its counters; and the change of that product, which is
// refused while the open box of the current product holds packs. Read only; called on worker
// threads with a copy of the services.

#include "core/common/result.h"
#include "native/native_ui/products.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native_ui {

struct WorkstationState {
    // The product whose counters are shown: the working product when listed, else the first.
    std::optional<std::int64_t> counters_product;
    NativeCounters counters;
    std::vector<NativeProduct> products;
    StationInfo station;
};

// `selected` is the product asked for; without it the product of the newest open box with a
// live pack works. A non-blank `search` narrows the list and never adds the working product.
// Errors: "production operational state is not configured", the station's and the queries'.
common::Result<WorkstationState> load_workstation_state(const ProductionServices& services,
                                                        std::optional<std::int64_t> selected,
                                                        const std::string& search = {});

// Makes `new_id` the working product. Refusals (shown to the operator as they are): "Товар
// больше не существует; обновите список номенклатуры", "Перед сменой товара закройте короб <box>
// (упаковок: <count>)", "Номенклатура обновилась; выберите товар повторно".
common::Result<WorkstationState> select_product(const ProductionServices& services,
                                                std::optional<std::int64_t> current,
                                                std::int64_t new_id);

}  // namespace native_ui
