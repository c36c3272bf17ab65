#include "native/native_ui/fixed_weight_products.h"

#include <algorithm>

namespace native_ui {

common::Result<FixedWeightProducts> load_fixed_weight_products(
    const ProductionServices& services, std::optional<std::int64_t> selected_id,
    std::string_view search) {
    auto products = list_products(services, search);
    if (!products) return std::unexpected(products.error());
    FixedWeightProducts result;
    const bool kept = selected_id && std::ranges::any_of(*products, [&](const NativeProduct& p) {
                          return p.id == *selected_id;
                      });
    if (kept)
        result.selected_id = selected_id;
    else if (!products->empty())
        result.selected_id = products->front().id;
    auto counters = load_counters(services, result.selected_id);
    if (!counters) return std::unexpected(counters.error());
    result.counters = std::move(*counters);
    result.products = std::move(*products);
    return result;
}

}  // namespace native_ui
