#include "native/native_ui/workstation.h"

#include "core/persisted/printer_config.h"
#include "core/session/session.h"

#include <algorithm>

namespace native_ui {

namespace {

constexpr char kNoOperational[] = "production operational state is not configured";
constexpr char kNoSession[] = "production session state is not configured";

bool listed(const std::vector<NativeProduct>& products, std::int64_t id) {
    return std::ranges::any_of(products, [id](const NativeProduct& p) { return p.id == id; });
}

common::Result<std::optional<std::int64_t>> resolve_selection(
    const ProductionServices& services, const std::vector<NativeProduct>& products,
    std::optional<std::int64_t> asked) {
    if (products.empty()) return std::optional<std::int64_t>();
    if (asked && listed(products, *asked)) return asked;
    auto open_box = active_box_product(services);
    if (!open_box) return std::unexpected(open_box.error());
    if (*open_box && listed(products, **open_box)) return *open_box;
    return std::optional<std::int64_t>(products.front().id);
}

}  // namespace

common::Result<WorkstationSnapshot> load_workstation_state(const ProductionServices& services,
                                                           std::optional<std::int64_t> product) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    if (!services.station->session()) return common::fail(kNoSession);
    const auto& db = *services.station->database();
    const auto& store = *services.station->session();

    WorkstationSnapshot snapshot;
    auto products = search_products(services, "");
    if (!products) return std::unexpected(products.error());
    snapshot.products = std::move(*products);
    auto selection = resolve_selection(services, snapshot.products, product);
    if (!selection) return std::unexpected(selection.error());
    snapshot.selection = *selection;
    auto counters = load_counters(services, snapshot.selection);
    if (!counters) return std::unexpected(counters.error());
    snapshot.counters = counters->counters;
    auto operators = operational::list_operators(db);
    if (!operators) return std::unexpected(operators.error());
    snapshot.operators = std::move(*operators);
    auto station = load_station_info(services);
    if (!station) return std::unexpected(station.error());
    snapshot.station = *station;
    if (auto current = session::current_operator(store)) {
        snapshot.session_operator_id = current->uuid;
        snapshot.session_operator =
            operational::OperatorSummary{current->uuid, current->full_name, current->short_code};
        // The login list knows whether the operator has a PIN; the session does not.
        for (const auto& op : snapshot.operators) {
            if (op.uuid == current->uuid) snapshot.session_operator->has_pin = op.has_pin;
        }
    }
    snapshot.last_operator_id = session::last_operator_uuid(store);
    return snapshot;
}

common::Result<json::OrderedJson> logout_operator(const ProductionServices& services) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    if (!services.station->session()) return common::fail(kNoSession);
    const bool pallets = services.station->persisted() &&
                         persisted::pallet_printer_configured(*services.station->persisted());
    auto answer = session::logout_operator(*services.station->session(),
                                           *services.station->database(), pallets);
    if (!answer) return std::unexpected(answer.error());
    if (answer->value("ok", false) == true) emit_event(*services.events, "session-changed", {});
    return answer;
}

}  // namespace native_ui
