#include "native/native_ui/fixed_weight_products.h"

#include <algorithm>

namespace native_ui {

common::Result<FixedWeightProducts> load_fixed_weight_products(
    const ProductionServices& services, std::optional<std::int64_t> selected_id,
    std::string_view search) {
    auto products = list_products(services, search);
    if (!products) return std::unexpected(products.error());
    FixedWeightProducts result;
    const auto listed = [&](std::int64_t id) {
        return std::ranges::any_of(*products, [id](const NativeProduct& p) { return p.id == id; });
    };
    const bool blank = search.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
    if (blank && selected_id && !listed(*selected_id)) {
        // The chosen product stays chosen when it sorts beyond the list's rows; one gone from
        // the catalogue, or no longer of fixed weight, is chosen no more.
        auto found = find_native_product(services, *selected_id);
        if (!found) return std::unexpected(found.error());
        if (*found && (*found)->is_fixed_weight) products->insert(products->begin(), **found);
    }
    if (selected_id && listed(*selected_id))
        result.selected_id = selected_id;
    else if (!blank && !products->empty())
        // A search the operator types picks its first match, as the picker shows it.
        result.selected_id = products->front().id;
    auto counters = load_counters(services, result.selected_id);
    if (!counters) return std::unexpected(counters.error());
    result.counters = std::move(*counters);
    if (!result.selected_id) {
        // No product, no box of this screen's: another product's open box is not shown as it.
        result.counters.counters.unitsInBox = 0;
        result.counters.counters.currentBoxNumber.reset();
        result.counters.counters.currentBoxId.reset();
        result.counters.counters.boxNetWeight = 0;
    }
    result.products = std::move(*products);
    return result;
}

}  // namespace native_ui
