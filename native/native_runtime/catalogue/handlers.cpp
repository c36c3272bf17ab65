// The handlers of the catalogue and the product pickers. The catalogue keeps one load running
// at a time: a request meanwhile makes the running answer stale and is served by one follow-up
// with the text current then. The picker's searches wait out a burst of keys and only the
// newest one's answer reaches the screen.

#include "native/native_runtime/catalogue/catalogue_handlers.h"
#include "native/native_runtime/catalogue/product_search.h"
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/ui_feedback.h"

#include <algorithm>
#include <utility>

namespace native_runtime {

namespace {

using weighing::RootState;

// Leaves the busy mark as it is, which is why read_catalog clears it before calling this.
void refuse_catalogue(RootState& root) {
    root.set_catalog_failed(true);
    root.set_catalog_status(QString::fromUtf8(kNotAttached));
}

// The load takes its query and limit from the window, so a caller changes those before calling
// this.
void start_catalogue_load(NativeRuntime& runtime, const QString& status) {
    auto& root = runtime.root();
    root.set_catalog_busy(true);
    root.set_catalog_failed(false);
    root.set_catalog_status(status);
    spawn_products_refresh(runtime);
}

// Takes no new number: the key press already took one, and this search runs under the number
// current when the timer fires. The worker shares the counter's ownership and has its own copy of
// the query, so it touches no UI state.
void spawn_picker_search(NativeRuntime& runtime) {
    auto& state = runtime.catalogue;
    const std::uint64_t generation = state.search_generation->load();
    auto window = runtime.root_handle();
    runtime.spawn(
        [services = *runtime.services, sender = runtime.sender(), counter = state.search_generation,
         generation, query = state.picker_query.toStdString()] {
            // The first check saves a search already overtaken while it waited, the second saves
            // sending an overtaken answer. A key can still arrive after that, so
            // apply_catalog_search compares the number once more.
            if (counter->load() != generation) return;
            auto products = search_picker_products(services, query);
            if (counter->load() != generation) return;
            sender.send(CatalogueMessage{CatalogSearch{std::move(products), generation}});
        },
        [window] {
            if (window) window->set_product_picker_busy(false);
        });
}

void install_catalogue_loads(NativeRuntime& runtime) {
    install(
        runtime, u"catalog_search",
        [](RootState& root, const QVariantList&) { refuse_catalogue(root); },
        [&runtime](RootState& root, const QVariantList& args) {
            root.set_catalog_query(args.value(0).toString());
            // A new query starts again from the first 50 rows, however far the previous one was
            // paged.
            root.set_catalog_limit(kCataloguePageRows);
            start_catalogue_load(runtime, QStringLiteral("Поиск в локальном каталоге…"));
        });
    install(
        runtime, u"read_catalog",
        [](RootState& root, const QVariantList&) {
            root.set_catalog_busy(false);
            refuse_catalogue(root);
        },
        [&runtime](RootState&, const QVariantList&) {
            start_catalogue_load(runtime, QStringLiteral("Чтение локального каталога…"));
        });
    install(
        runtime, u"catalog_next_page",
        [](RootState& root, const QVariantList&) { refuse_catalogue(root); },
        [&runtime](RootState& root, const QVariantList&) {
            // Paging raises the limit instead of moving an offset, and the answer replaces all the
            // rows. With 120 products the limit goes 50, 100, 120, and then the request is
            // ignored.
            const int limit = std::max(root.catalog_limit(), kCataloguePageRows);
            if (root.catalog_total() <= limit) return;
            root.set_catalog_limit(std::min(limit + kCataloguePageRows, root.catalog_total()));
            start_catalogue_load(runtime, QStringLiteral("Загрузка следующей части каталога…"));
        });
    // The card is filled from the row already on screen; nothing is read.
    auto open_card = [&runtime](RootState& root, const QVariantList& args) {
        const int index = args.value(0).toInt();
        const auto& products = runtime.catalogue.catalog_products;
        if (index < 0 || static_cast<std::size_t>(index) >= products.size()) return;
        // The id also goes along with the next load, so the card is filled again from the fresh
        // rows.
        runtime.catalogue.catalog_selected_id = products[index].id;
        product_card_texts(root, products[index]);
    };
    install(runtime, u"open_product_card", open_card, open_card);
}

void install_product_picker(NativeRuntime& runtime) {
    install(runtime, u"catalog_page", {}, [&runtime](RootState& root, const QVariantList& args) {
        auto& state = runtime.catalogue;
        // The number is taken at the key press, not when the timer fires, so a search already
        // running turns stale at once and cannot show its answer during the wait.
        state.search_generation->fetch_add(1);
        root.set_product_picker_busy(true);
        state.picker_query = picker_query(args.value(0).toString());
        // Created and connected once; connecting on each key would start several searches per
        // timeout.
        if (!state.picker_debounce) {
            state.picker_debounce = std::make_unique<QTimer>();
            state.picker_debounce->setSingleShot(true);
            QObject::connect(state.picker_debounce.get(), &QTimer::timeout,
                             [&runtime] { spawn_picker_search(runtime); });
        }
        // Starting a running timer begins its wait anew: keys at 0, 50 and 100 ms lead to one
        // search at about 170 ms.
        state.picker_debounce->start(kPickerSearchDebounce);
    });
    install(runtime, u"select_product", {}, [&runtime](RootState& root, const QVariantList& args) {
        const int index = args.value(0).toInt();
        const auto& products = runtime.picker_products;
        if (index < 0 || static_cast<std::size_t>(index) >= products.size()) return;
        const std::int64_t id = products[index].id;
        // Tapping the product already selected just closes the picker, even while another
        // operation is running.
        if (runtime.selected_product_id == id) {
            root.set_product_picker_visible(false);
            root.set_picker_keyboard_visible(false);
            return;
        }
        // Refuses early, before anything is read. The print and box checks are repeated when the
        // answer arrives, as both can change in between.
        if (root.product_switching() || root.fixed_busy() || root.print_tasks_busy() ||
            runtime.auto_print.in_flight) {
            show_alert(root, root.wait_operation_text());
            return;
        }
        if (root.box_package_count() > 0) {
            show_alert(root, root.close_box_first_text());
            return;
        }
        // Set before the worker starts, so a second tap meets the check above until the answer or
        // the callback below clears the mark.
        root.set_product_switching(true);
        auto window = runtime.root_handle();
        runtime.spawn(
            [services = *runtime.services, sender = runtime.sender(),
             before = runtime.selected_product_id, id] {
                sender.send(CatalogueMessage{
                    ProductSelected{before, native_ui::select_product(services, before, id)}});
            },
            [window] {
                if (window) window->set_product_switching(false);
            });
    });
}

}  // namespace

void spawn_products_refresh(NativeRuntime& runtime) {
    auto& root = runtime.root();
    auto& state = runtime.catalogue;
    // The number goes up even while a load is running, which is what makes that load's answer
    // stale. If load 4 runs and requests 5 and 6 arrive, answer 4 no longer matches and a single
    // follow-up runs as number 7.
    const std::uint64_t generation = ++state.catalog_generation;
    const std::string query = root.catalog_query().toStdString();
    // A limit below one page, such as 0, is raised to 50.
    const auto limit = static_cast<std::size_t>(std::max(root.catalog_limit(), kCataloguePageRows));
    auto window = runtime.root_handle();
    runtime.spawn_refresh(
        runtime.guards.products,
        [services = *runtime.services, sender = runtime.sender(),
         selected = state.catalog_selected_id, query, limit, generation] {
            auto page = load_catalogue_page(services, selected, query, limit);
            sender.send(CatalogueMessage{CatalogLoaded{std::move(page), generation}});
        },
        [window] {
            if (window) window->set_catalog_busy(false);
        });
}

void install_catalogue_handlers(NativeRuntime& runtime) {
    install_catalogue_loads(runtime);
    install_product_picker(runtime);
    // The rows on screen come from the products last read; a change of the window's language
    // writes them again without reading the catalogue again. Rows that came from elsewhere
    // (a demonstration page) do not match the products and are left alone.
    RootState& root = runtime.root();
    // With `connections` as the context object, the connection ends when that object is destroyed.
    QObject::connect(&root, &RootState::language_applied, &runtime.connections, [&runtime] {
        RootState& ui = runtime.root();
        const auto& catalogue = runtime.catalogue.catalog_products;
        if (std::cmp_equal(ui.catalog_rows().size(), catalogue.size()))
            ui.set_catalog_rows(product_list_rows(ui, catalogue));
        if (std::cmp_equal(ui.product_picker_rows().size(), runtime.picker_products.size()))
            ui.set_product_picker_rows(product_list_rows(ui, runtime.picker_products));
    });
}

}  // namespace native_runtime
