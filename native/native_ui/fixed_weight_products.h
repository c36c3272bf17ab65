#pragma once
// The fixed-weight screen's product list: the fixed-weight products of the catalogue (at most
// 50, by name), the product chosen among them and that product's counters. Read only; called
// on worker threads with a copy of the services.

#include "core/common/result.h"
#include "native/native_ui/products.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace native_ui {

struct FixedWeightProducts {
    // The requested product while it exists as a fixed-weight product (then in the list, at its
    // front when it sorts beyond the rows); for a search that does not match it, the first
    // match; otherwise none: a screen without a chosen product has none until the operator
    // chooses.
    std::optional<std::int64_t> selected_id;
    ProductCounters counters;
    std::vector<NativeProduct> products;
};

// Errors: the catalogue query's and the counters' texts.
common::Result<FixedWeightProducts> load_fixed_weight_products(
    const ProductionServices& services, std::optional<std::int64_t> selected_id,
    std::string_view search);

}  // namespace native_ui
