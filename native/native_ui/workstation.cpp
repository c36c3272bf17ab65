#include "native/native_ui/workstation.h"

#include <algorithm>

namespace native_ui {

namespace {

constexpr char kNoOperational[] = "production operational state is not configured";

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

bool listed(const std::vector<NativeProduct>& products, std::int64_t id) {
    return std::ranges::any_of(products, [id](const NativeProduct& p) { return p.id == id; });
}

}  // namespace

common::Result<WorkstationState> load_workstation_state(const ProductionServices& services,
                                                        std::optional<std::int64_t> selected,
                                                        const std::string& search) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    auto station = load_station_info(services);
    if (!station) return std::unexpected(station.error());

    std::optional<std::int64_t> working = selected;
    if (!working && blank(search)) {
        auto active = active_box_product(services);
        if (!active) return std::unexpected(active.error());
        working = *active;
    }
    auto products = search_products(services, search);
    if (!products) return std::unexpected(products.error());
    // The working product stays in reach of the picker even when it sorts beyond the first
    // rows.
    if (working && blank(search) && !listed(*products, *working)) {
        auto found = find_native_product(services, *working);
        if (!found) return std::unexpected(found.error());
        if (*found) products->insert(products->begin(), std::move(**found));
    }

    WorkstationState state;
    state.station = std::move(*station);
    if (working && listed(*products, *working))
        state.counters_product = working;
    else if (!products->empty())
        state.counters_product = products->front().id;
    auto counters = load_counters(services, state.counters_product);
    if (!counters) return std::unexpected(counters.error());
    state.counters = counters->counters;
    state.products = std::move(*products);
    return state;
}

common::Result<WorkstationState> select_product(const ProductionServices& services,
                                                std::optional<std::int64_t> current,
                                                std::int64_t new_id) {
    auto product = find_native_product(services, new_id);
    if (!product) return std::unexpected(product.error());
    if (!*product) return common::fail("Товар больше не существует; обновите список номенклатуры");

    if (!current) {
        auto active = active_box_product(services);
        if (!active) return std::unexpected(active.error());
        current = *active;
    }
    if (current && *current >= 1 && *current != new_id) {
        auto counters = load_counters(services, current);
        if (!counters) return std::unexpected(counters.error());
        const NativeCounters& c = counters->counters;
        if (c.unitsInBox > 0) {
            return common::fail("Перед сменой товара закройте короб " +
                                c.currentBoxNumber.value_or("—") +
                                " (упаковок: " + std::to_string(c.unitsInBox) + ")");
        }
    }

    auto state = load_workstation_state(services, new_id);
    if (!state) return std::unexpected(state.error());
    if (state->counters_product != new_id)
        return common::fail("Номенклатура обновилась; выберите товар повторно");
    return state;
}

}  // namespace native_ui
