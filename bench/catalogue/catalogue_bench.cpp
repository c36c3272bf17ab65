// The catalogue's and the product picker's searches on a catalogue of 10,000 products in a real
// database, from the search to the rows in the root's list model:
//   CatalogueSearch/<query>   the catalogue's first page (folded match, count, rows)
//   PickerSearch/<query>      the picker's fifty rows
// Queries: "" (everything), "ёж" (a Cyrillic part of a name), "4600" (an article prefix), "e"
// (a first keystroke that half the catalogue matches).

#include "core/operational/database.h"
#include "native/native_runtime/catalogue/product_search.h"
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_ui/services.h"
#include "native/weighing/root_state.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>

namespace {

constexpr int kProducts = 10000;
const char* const kQueries[] = {"", "ёж", "4600", "e"};

struct Catalogue {
    // Declared before the services so that it is destroyed after them: the database's folder has
    // to outlive whatever holds it open.
    support::TempDir dir;
    native_ui::ProductionServices services;

    Catalogue() {
        auto built = native_ui::build_services(dir.path(), [](native_ui::RuntimeEvent) {});
        if (!built) return;
        // After a failed build this copy is never reached and the station stays null, which is why
        // the destructor tests it before the shutdown.
        services = *built;
        // Held until the constructor returns, so the whole fill runs under one lock and no search
        // starts while it is taken.
        auto lock = services.station->database()->lock();
        auto& db = **lock;
        (void)db.exec("BEGIN");
        // One transaction spans the fill; without it each of the 10,000 inserts would commit by
        // itself.
        for (int i = 1; i <= kProducts; ++i) {
            const std::string n = std::to_string(i);
            // The test by 3 comes first: 15 is a "Молоко", 10 an "Ежевика". That makes 3,333 and
            // 1,334 of these and 5,333 "Cheese", the rows a Latin "e" finds. "ёж" meets "Еж" only
            // through the folded match.
            const std::string name = i % 3 == 0   ? "Молоко " + n
                                     : i % 5 == 0 ? "Ежевика " + n
                                                  : "Cheese " + n;
            (void)db.exec("INSERT INTO nomenclature (id, name, article, exp_date) VALUES (" + n +
                          ", '" + name + "', '46" + n + "', 10)");
        }
        (void)db.exec("COMMIT");
    }
    ~Catalogue() {
        if (services.station) services.station->shutdown();
    }
};

// Filled on the first call, which both benchmarks make before their timed loop, and then shared by
// all the queries.
Catalogue& catalogue() {
    static Catalogue shared;
    return shared;
}

void catalogue_search(benchmark::State& state) {
    // The argument is an index into the queries, so the label set at the end is what shows the
    // query's text.
    const std::string query = kQueries[state.range(0)];
    auto& c = catalogue();
    weighing::RootState root;
    for (auto _ : state) {
        auto page = native_runtime::load_catalogue_page(c.services, std::nullopt, query, 50);
        if (!page) {
            state.SkipWithError(page.error().text.c_str());
            return;
        }
        // Building the rows and handing them to the root are inside the timed loop, as part of
        // what a search costs.
        root.set_catalog_rows(native_runtime::product_list_rows(root, page->products));
        benchmark::DoNotOptimize(root.catalog_rows());
    }
    state.SetLabel(query.empty() ? "all" : query);
}

void picker_search(benchmark::State& state) {
    const std::string query = kQueries[state.range(0)];
    auto& c = catalogue();
    weighing::RootState root;
    for (auto _ : state) {
        auto products = native_runtime::search_picker_products(c.services, query);
        if (!products) {
            state.SkipWithError(products.error().text.c_str());
            return;
        }
        root.set_product_picker_rows(native_runtime::product_list_rows(root, *products));
        benchmark::DoNotOptimize(root.product_picker_rows());
    }
    state.SetLabel(query.empty() ? "all" : query);
}

// Both ends of the range count: 0 to 3 covers the four queries, and a fifth would need a wider
// range here and below.
BENCHMARK(catalogue_search)
    ->Name("CatalogueSearch")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(picker_search)->Name("PickerSearch")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Made before the benchmarks run, because the catalogue and its services are first built
    // inside them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
