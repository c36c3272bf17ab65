// What the tick does with the catalogue's and the product pickers' results.

#include "core/persisted/screen_products.h"
#include "native/native_runtime/catalogue/catalogue_handlers.h"

#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/calendar.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/status_header.h"

#include <algorithm>
#include <limits>

namespace native_runtime {

namespace {

constexpr int kCataloguePage = 7;

// The refresh is marked as finished before anything else, on stale and failed answers too, so that
// the fresh load started below does not meet the guard of the one that just ended.
void apply_catalog_loaded(NativeRuntime& runtime, CatalogLoaded& message) {
    auto& root = runtime.root();
    auto& state = runtime.catalogue;
    NativeRuntime::finish_refresh(runtime.guards.products);
    if (message.generation != state.catalog_generation) {
        // A newer request came while this one ran: it is answered by a fresh load instead.
        if (root.current_page() == kCataloguePage)
            spawn_products_refresh(runtime);
        else
            root.set_catalog_busy(false);
        return;
    }
    root.set_catalog_busy(false);
    // On failure the rows, the total and the products of the last good load all stay, so a tapped
    // row still finds its product by index.
    if (!message.page) {
        root.set_catalog_failed(true);
        root.set_catalog_status(QStringLiteral("Ошибка чтения каталога"));
        show_alert(root,
                   root.table_text(u"catalogue_failed_text", {qs(message.page.error().text)}));
        return;
    }
    auto& page = *message.page;
    // The count is 64-bit and the window takes an int: 3000000000 becomes 2147483647 and a
    // negative count becomes 0.
    const auto total =
        static_cast<int>(std::clamp<std::int64_t>(page.total, 0, std::numeric_limits<int>::max()));
    std::optional<native_ui::NativeProduct> selected;
    // The chosen product may lie outside the loaded rows. The card then gets no product, but the
    // id is still remembered below. A found product is copied, because the list is moved away at
    // the end.
    if (page.selected_id) {
        const auto it =
            std::ranges::find(page.products, *page.selected_id, &native_ui::NativeProduct::id);
        if (it != page.products.end()) selected = *it;
    }
    root.set_catalog_rows(product_list_rows(root, page.products));
    root.set_catalog_total(total);
    root.set_catalog_has_more(page.more_available);
    root.show_text("catalog_status", u"catalog_loaded_text",
                   {QString::number(page.products.size()), QString::number(total)});
    root.set_catalog_failed(false);
    product_card_texts(root, selected);
    state.catalog_selected_id = page.selected_id;
    // Moved last, since the rows and the count above are read from this list. Rows and products
    // must stay in the same order.
    state.catalog_products = std::move(page.products);
}

void apply_catalog_search(NativeRuntime& runtime, CatalogSearch& message) {
    auto& root = runtime.root();
    // A stale answer leaves the busy mark alone: it belongs to the newer search that is still to
    // come.
    if (message.generation != runtime.catalogue.search_generation->load()) return;
    root.set_product_picker_busy(false);
    root.set_product_picker_scroll(0);
    if (!message.products) {
        show_alert(root, root.table_text(u"product_search_failed_text",
                                         {qs(message.products.error().text)}));
        return;
    }
    // The rows are built before the products are moved, and both are replaced together, so that
    // select_product can look up a tapped index.
    root.set_product_picker_rows(product_list_rows(root, *message.products));
    runtime.picker_products = std::move(*message.products);
}

// The switching mark is cleared first, so no early return below leaves the picker locked.
void apply_product_selected(NativeRuntime& runtime, ProductSelected& message) {
    auto& root = runtime.root();
    root.set_product_switching(false);
    // If product 7 was selected when the change was asked for and 9 is now, the snapshot was read
    // for a choice that no longer holds and is dropped.
    if (message.selection_before != runtime.selected_product_id) {
        show_toast(root, root.product_choice_changed_text());
        return;
    }
    if (!message.state) {
        show_alert(root, qs(message.state.error().text));
        return;
    }
    const auto& chosen = message.state->selection;
    // Only a real change of product is held back. A snapshot with the same product, or with none,
    // is applied even while the box holds packs.
    if (chosen && runtime.selected_product_id != chosen) {
        // A pack may have started or landed in the box while the product was being read.
        if (runtime.auto_print.in_flight) {
            show_alert(root, root.wait_operation_text());
            return;
        }
        if (root.box_package_count() >= 1) {
            show_alert(root, root.close_box_first_text());
            return;
        }
    }
    // `chosen` refers into the state moved from here, so it must not be read after this call.
    status_header(runtime, std::move(*message.state), true, local_today());
    remember_screen_product(runtime, persisted::kWeighingScreen, runtime.selected_product_id);
    root.set_product_picker_visible(false);
    root.set_picker_keyboard_visible(false);
}

}  // namespace

void apply_catalogue_message(NativeRuntime& runtime, CatalogueMessage& message) {
    std::visit(
        [&runtime](auto& m) {
            using T = std::decay_t<decltype(m)>;
            // The last branch serves ProductSelected alone; a new message type needs its own
            // branch here.
            if constexpr (std::is_same_v<T, CatalogLoaded>)
                apply_catalog_loaded(runtime, m);
            else if constexpr (std::is_same_v<T, CatalogSearch>)
                apply_catalog_search(runtime, m);
            else
                apply_product_selected(runtime, m);
        },
        message);
}

}  // namespace native_runtime
