/*
 * Brings a runtime up on real station services, fills it with demo data and lets a test drive it
 * by hand. Events raised by the services go into the runtime's result channel, and the test calls
 * tick() itself, so state moves on in the test's own thread. The order is attach, seed, work,
 * detach: seeding reaches the database and printer settings through the services that attaching
 * stores in the runtime. The fixture runs this order around each test, and its SQL helpers look at
 * the same database the station uses.
 */
#include "tests/native/support/backend_fixture.h"

#include "core/operational/database.h"
#include "core/persisted/printer_config.h"
#include "core/transfer/demo.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_ui/products.h"

#include <chrono>
#include <memory>
#include <thread>

namespace native_test {

common::Status attach_backend(native_runtime::NativeRuntime& runtime,
                              const std::filesystem::path& data_dir, bool pan_seen_empty) {
    // The callback keeps its own copy of the sender, so it holds no reference to the runtime.
    native_runtime::ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(data_dir, [sender](native_ui::RuntimeEvent event) {
        sender.send(native_runtime::RuntimeEventMessage{std::move(event)});
    });
    // A failed start returns before the runtime is touched: services and mode keep their earlier
    // values.
    if (!services) return std::unexpected(services.error());
    runtime.services = *services;
    runtime.mode = native_runtime::Mode::backend;
    if (pan_seen_empty) runtime.services->station->pan()->observe_reading(0.0, true);
    // Before the handlers: the test print captures the print state when it is installed.
    runtime.print_state = std::make_shared<native_print::PrintState>(data_dir);
    native_runtime::install_handlers(runtime);
    return {};
}

common::Status seed_demo_station(native_runtime::NativeRuntime& runtime, std::uint16_t printer_port,
                                 bool box_printer) {
    const auto& persisted = *runtime.services->station->persisted();
    if (!transfer::seed_demo_data(persisted, "2.0.4"))
        return common::fail("seed demo station: demo data not seeded");
    json::Json config = persisted::load_printer_config(persisted);
    config["packPrinter"] = {{"id", "pack"},         {"active", true},    {"name", "pack"},
                             {"connection", "tcp"},  {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", printer_port}, {"dpi", 203}};
    if (box_printer) {
        config["boxPrinter"] = config["packPrinter"];
        config["boxPrinter"]["id"] = "box";
    }
    return persisted::save_printer_config(persisted, config);
}

void detach_backend(native_runtime::NativeRuntime& runtime) {
    // Workers go first, while the station they may still be using is up.
    runtime.stop_workers();
    // Services are null when attaching failed; gtest runs TearDown even after a fatal failure in
    // SetUp.
    if (runtime.services) runtime.services->station->shutdown();
}

bool tick_until(native_runtime::NativeRuntime& runtime, const std::function<bool()>& done) {
    // 3000 rounds with a 10 ms sleep give at least 30 seconds before false. The check follows the
    // tick, so even a condition that already holds costs one tick.
    for (int i = 0; i < 3000; ++i) {
        runtime.tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void reading(native_runtime::NativeRuntime& runtime, double kg, bool stable) {
    const nlohmann::json payload{{"weight", kg}, {"stable", stable}};
    // Through the station's sink, as the scale worker reports: the pan sees it first.
    if (runtime.services && runtime.services->station)
        native_ui::emit_event(*runtime.services->station->events(), "scale-reading", payload);
    else
        runtime.sender().send(
            native_runtime::RuntimeEventMessage{native_ui::EmittedEvent{"scale-reading", payload}});
    runtime.tick();
}

void BackendFixture::SetUp() {
    auto attached = attach_backend(runtime, dir.path());
    ASSERT_TRUE(attached) << attached.error().text;
    auto seeded = seed_demo_station(runtime, printer.port());
    ASSERT_TRUE(seeded) << seeded.error().text;
    // The operator works on without one, as the login's bypass leaves it: nothing is recorded
    // while the login is up, and a reload of the workstation would bring it up otherwise.
    root.set_operator_bypass_active(true);
    root.set_printer_ready(true);
    root.set_batch_number(QStringLiteral("B-1"));
    root.set_marking_date(QStringLiteral("15.01.2026"));
}

void BackendFixture::TearDown() {
    detach_backend(runtime);
}

void BackendFixture::weigh_product_one_automatically() {
    auto product = native_print::find_product(*runtime.services->station->database(), 1);
    // Two layers: the outer one says the lookup worked, the inner one that product 1 exists.
    ASSERT_TRUE(product && *product);
    runtime.selected_product_id = 1;
    runtime.selected_product_record = native_ui::parse_product(**product).value();
    runtime.auto_print.enabled = true;
    runtime.auto_print.armed = true;
    root.set_auto_print_enabled(true);
}

void BackendFixture::exec(const std::string& sql) {
    auto lock = runtime.services->station->database()->lock();
    ASSERT_TRUE(lock);
    auto done = (**lock).exec(sql);
    ASSERT_TRUE(done) << done.error().text;
}

std::vector<json::Json> BackendFixture::rows(const std::string& sql) {
    auto lock = runtime.services->station->database()->lock();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has a
    // result; hence the explicit return below.
    EXPECT_TRUE(lock);
    if (!lock) return {};
    auto out = operational::query_json_rows(**lock, sql, {});
    EXPECT_TRUE(out) << out.error().text;
    return out ? *out : std::vector<json::Json>{};
}

std::int64_t BackendFixture::count(const std::string& table) {
    auto found = rows("SELECT count(*) AS n FROM " + table);
    // -1 marks a failed query, so it can't be mistaken for an empty table, which gives 0.
    return found.empty() ? -1 : found[0]["n"].get<std::int64_t>();
}

}  // namespace native_test
