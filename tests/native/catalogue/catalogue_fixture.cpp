/*
 * Sets up the runtime with real services on a temporary folder, fills the database with
 * containers, a label and kProducts products, and lets catalogue tests drive the event loop by
 * hand. The services come first, because exec() reaches the database through them. Tests add rows
 * with exec() or open_box() and then call tick_until(), which runs Qt events and the runtime in
 * turn until a condition holds.
 */
#include "tests/native/catalogue/catalogue_fixture.h"

#include "core/operational/totals.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace native_test {

void CatalogueRuntime::SetUp() {
    native_runtime::ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(dir.path(), [sender](native_ui::RuntimeEvent e) {
        sender.send(native_runtime::RuntimeEventMessage{std::move(e)});
    });
    ASSERT_TRUE(services) << services.error().text;
    runtime.services = *services;
    runtime.mode = native_runtime::Mode::backend;
    native_runtime::install_handlers(runtime);
    exec("INSERT INTO container (id, name, weight) VALUES (1, 'лоток', 12), (2, 'короб', 250)");
    exec("INSERT INTO labels (id, name, structure) VALUES (1, 'Упаковка 58x40', '{}')");
    // One transaction for the whole loop; otherwise SQLite would commit after each insert, which
    // is much slower.
    exec("BEGIN");
    for (int i = 1; i <= kProducts; ++i) {
        const std::string n = std::to_string(i);
        // Divisibility by 3 is tested first, so 15 becomes "Молоко 15" while 5 becomes "Ёжик 5"
        // and 7 "Item 7". The list thus mixes Cyrillic and Latin names.
        const std::string name = i % 3 == 0   ? "Молоко " + n
                                 : i % 5 == 0 ? "Ёжик " + n
                                              : "Item " + n;
        // exp_date runs from 0 to 39 and starts over, so product 40 gets 0 again.
        exec(
            "INSERT INTO nomenclature (id, name, article, exp_date, portion_container_id, "
            "close_box_counter) VALUES (" +
            n + ", '" + name + "', 'A" + n + "', " + std::to_string(i % 40) + ", 1, 6)");
    }
    exec("COMMIT");
    // Product 7 alone differs from the rest. Its extra_data has a null and keys out of
    // alphabetical order.
    exec(
        "UPDATE nomenclature SET is_fixed_weight = 1, fixed_weight_grams = 500, box_container_id "
        "= 2, templates_pack_label = 1, extra_data = '{\"b\":null,\"a\":5}' WHERE id = 7");
}

void CatalogueRuntime::TearDown() {
    runtime.stop_workers();
    // TearDown also runs after SetUp has failed, when the services may not have been set.
    if (runtime.services) runtime.services->station->shutdown();
}

// The lock is held for this one call and released on return, so a sequence of calls is not
// protected as a whole.
void CatalogueRuntime::exec(const std::string& sql) {
    auto lock = runtime.services->station->database()->lock();
    ASSERT_TRUE(lock);
    ASSERT_TRUE((**lock).exec(sql)) << sql;
}

// Gives up after 3000 rounds with a 5 ms pause, at least 15 s, so a condition that is never met
// fails the test instead of hanging it.
bool CatalogueRuntime::tick_until(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        QCoreApplication::processEvents();
        runtime.tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void CatalogueRuntime::open_box(std::int64_t product, int packs, const std::string& number) {
    // Ignored when pallet 1 is already there, so several boxes can be opened on the same pallet.
    exec("INSERT OR IGNORE INTO pallet (id, number) VALUES (1, 'P1')");
    exec("INSERT INTO boxes (number, nomenclature_id, pallete_id, status) VALUES ('" + number +
         "', " + std::to_string(product) + ", 1, 'Open')");
    for (int i = 0; i < packs; ++i) {
        // max(id) picks the box inserted just above. The packs are numbered from 0, so box "B1"
        // with two packs gets "B1-0" and "B1-1".
        exec(
            "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status) VALUES ('" +
            number + "-" + std::to_string(i) + "', (SELECT max(id) FROM boxes), " +
            std::to_string(product) + ", 1, 1, 'Active')");
    }
    // Written by hand: counted in the totals as a reset counts the rows it puts back.
    auto lock = runtime.services->station->database()->lock();
    ASSERT_TRUE(lock);
    ASSERT_TRUE(operational::recount_totals(**lock));
}

}  // namespace native_test
