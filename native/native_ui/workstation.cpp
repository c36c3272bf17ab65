/*
 * Assembles the snapshot behind the weighing screen and operator login, guards a change of product
 * and logs the operator out. select_product first checks the new product and the box of the old
 * one, then leaves the reading to load_workstation_state. A snapshot is put together from several
 * separate reads, and the first that fails ends the load with its error, so no partial snapshot is
 * returned. Because data can change between those reads, select_product checks the resulting
 * selection again at the end.
 */
#include "native/native_ui/workstation.h"

#include "core/persisted/printer_config.h"
#include "core/session/session.h"
#include "native/native_ui/services.h"

#include <algorithm>

namespace native_ui {

namespace {

constexpr char kNoSession[] = "production session state is not configured";

// An empty text counts as blank too, because the search then finds nothing and gives npos.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

bool listed(const std::vector<NativeProduct>& products, std::int64_t id) {
    return std::ranges::any_of(products, [id](const NativeProduct& p) { return p.id == id; });
}

// The product asked for while the list holds it; else none: a screen works only on the product
// its operator chose, never on one taken from an open box of another screen or from the top of
// the list.
std::optional<std::int64_t> resolve_selection(const std::vector<NativeProduct>& products,
                                              std::optional<std::int64_t> asked) {
    if (asked && listed(products, *asked)) return asked;
    return std::nullopt;
}

}  // namespace

common::Result<WorkstationSnapshot> load_workstation_state(const ProductionServices& services,
                                                           std::optional<std::int64_t> product,
                                                           const std::string& search) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    if (!services.station->session()) return common::fail(kNoSession);
    const auto& db = *services.station->database();
    const auto& store = *services.station->session();

    WorkstationSnapshot snapshot;
    auto products = search_products(services, search);
    if (!products) return std::unexpected(products.error());
    // The chosen product stays in reach of the picker even when it sorts beyond the first rows.
    if (blank(search) && product && !listed(*products, *product)) {
        // Looks the product up by itself. Finding none is not an error: the list stays as it is
        // and the selection below comes out empty.
        auto found = find_native_product(services, *product);
        if (!found) return std::unexpected(found.error());
        if (*found) products->insert(products->begin(), std::move(**found));
    }
    snapshot.products = std::move(*products);
    // Must read the list from the snapshot, as `products` has just been moved from. With a
    // non-blank search nothing was added above, so a search that filters out the product also
    // leaves the selection empty.
    snapshot.selection = resolve_selection(snapshot.products, product);
    // Asks by the resolved selection, not by `product`, so a product that is no longer listed does
    // not bring its counters along.
    auto counters = load_counters(services, snapshot.selection);
    if (!counters) return std::unexpected(counters.error());
    snapshot.counters = counters->counters;
    if (!snapshot.selection) {
        // Without a product the screen has no box of its own: an open box of another screen's
        // product is not this screen's, and must not keep the picker closed.
        snapshot.counters.unitsInBox = 0;
        // Only the box fields are cleared; the totals, the last numbers and boxesInPallet stay as
        // read.
        snapshot.counters.currentBoxNumber.reset();
        snapshot.counters.currentBoxId.reset();
        snapshot.counters.boxNetWeight = 0;
    }
    auto operators = operational::list_operators(db);
    if (!operators) return std::unexpected(operators.error());
    snapshot.operators = std::move(*operators);
    auto station = load_station_info(services);
    if (!station) return std::unexpected(station.error());
    snapshot.station = *station;
    // Nobody being logged in is a normal state: both session fields stay empty and the load goes
    // on.
    if (auto current = session::current_operator(store)) {
        snapshot.session_operator_id = current->uuid;
        snapshot.session_operator =
            operational::OperatorSummary{current->uuid, current->full_name, current->short_code};
        // The login list knows whether the operator has a PIN; the session does not.
        for (const auto& op : snapshot.operators) {
            // An operator who is logged in but absent from the list keeps the has_pin value the
            // summary was built with.
            if (op.uuid == current->uuid) snapshot.session_operator->has_pin = op.has_pin;
        }
    }
    // Read whether or not anyone is logged in, so the login screen has it after a logout.
    snapshot.last_operator_id = session::last_operator_uuid(store);
    return snapshot;
}

// With product 3 current and 5 packs in its open box, asking for product 7 is refused with the box
// number and the count 5. Asking for product 3 again skips the box check and reloads the snapshot.
common::Result<WorkstationSnapshot> select_product(const ProductionServices& services,
                                                   std::optional<std::int64_t> current,
                                                   std::int64_t new_id) {
    auto product = find_native_product(services, new_id);
    if (!product) return std::unexpected(product.error());
    // The outer result holds a read error, the inner optional says whether the product exists.
    // This comes before the box check, so a product that is gone is reported as such even while a
    // box is open.
    if (!*product) return common::fail("Товар больше не существует; обновите список номенклатуры");

    if (!current) {
        // Without this step a screen with no product could start a new one while another product's
        // box is still being filled.
        auto active = active_box_product(services);
        if (!active) return std::unexpected(active.error());
        current = *active;
    }
    // An id below 1 is treated as no product, and the product's own open box does not stop it from
    // being chosen again.
    if (current && *current >= 1 && *current != new_id) {
        auto counters = load_counters(services, current);
        if (!counters) return std::unexpected(counters.error());
        const NativeCounters& c = counters->counters;
        // Only packs in the box block the change; an open box with none in it does not.
        if (c.unitsInBox > 0) {
            return common::fail("Перед сменой товара закройте короб " +
                                c.currentBoxNumber.value_or("—") +
                                " (упаковок: " + std::to_string(c.unitsInBox) + ")");
        }
    }

    auto state = load_workstation_state(services, new_id);
    if (!state) return std::unexpected(state.error());
    // The product can vanish between the lookup above and this load. The selection is then empty,
    // which compares unequal to new_id.
    if (state->selection != new_id)
        return common::fail("Номенклатура обновилась; выберите товар повторно");
    return state;
}

common::Result<json::OrderedJson> logout_operator(const ProductionServices& services,
                                                  const session::LogoutWait& wait) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    if (!services.station->session()) return common::fail(kNoSession);
    // Without a persisted store this is false rather than an error, and the short circuit avoids
    // dereferencing a null store.
    const bool pallets = services.station->persisted() &&
                         persisted::pallet_printer_configured(*services.station->persisted());
    auto answer = session::logout_operator(*services.station->session(),
                                           *services.station->database(), pallets, wait);
    if (!answer) return std::unexpected(answer.error());
    // An answer can arrive without the operator being logged out, so "ok" is tested and a missing
    // one counts as false. The event follows the logout, so a listener that reloads sees the new
    // session state.
    if (answer->value("ok", false) == true) emit_event(*services.events, "session-changed", {});
    return answer;
}

}  // namespace native_ui
