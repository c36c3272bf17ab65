/*
 * Drives the runtime from the test's own thread. Scale readings go in through the runtime's sender
 * and take effect in a tick, while exec, rows and count go straight to the database under its
 * lock. SetUp has to succeed before those three are used, since they reach the database through
 * runtime.services.
 */
#include "tests/native/fixed_tasks/runtime_fixture.h"

#include "core/operational/database.h"
#include "core/persisted/printer_config.h"
#include "core/transfer/demo.h"

#include <chrono>
#include <thread>

namespace native_runtime::test {

using namespace std::chrono_literals;

void RuntimeFixture::SetUp() {
    ResultSender sender = runtime.sender();
    // The callback holds its own copy of the sender, because the back end may call it long after
    // this function's local is gone.
    auto services = native_ui::build_services(dir.path(), [sender](native_ui::RuntimeEvent e) {
        sender.send(RuntimeEventMessage{std::move(e)});
    });
    ASSERT_TRUE(services) << services.error().text;
    runtime.services = *services;
    runtime.mode = Mode::backend;
    install_handlers(runtime);
    const auto& persisted = *services->station->persisted();
    ASSERT_TRUE(transfer::seed_demo_data(persisted, "2.0.4"));
    // The stored settings are loaded and changed rather than written anew, so everything except
    // packPrinter keeps its value.
    json::Json config = persisted::load_printer_config(persisted);
    config["packPrinter"] = {{"id", "pack"},           {"active", true},    {"name", "pack"},
                             {"connection", "tcp"},    {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", printer.port()}, {"dpi", 203}};
    ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    runtime.print_state = std::make_shared<native_print::PrintState>(dir.path());
    root.set_printer_ready(true);
    root.set_batch_number(QStringLiteral("B-1"));
    root.set_marking_date(QStringLiteral("15.01.2026"));
}

void RuntimeFixture::TearDown() {
    // Workers stop before the station shuts down, so none is left using it. Google Test runs
    // TearDown even when SetUp failed, hence the check for services that were never built.
    runtime.stop_workers();
    if (runtime.services) runtime.services->station->shutdown();
}

void RuntimeFixture::reading(double kg, bool stable) {
    runtime.sender().send(RuntimeEventMessage{
        native_ui::EmittedEvent{"scale-reading", {{"weight", kg}, {"stable", stable}}}});
    runtime.tick();
}

bool RuntimeFixture::tick_until(const std::function<bool()>& done) {
    // 3000 rounds with a 10 ms sleep give up after 30 seconds at the least. The condition is
    // checked after a tick, so one tick runs even if it held already.
    for (int i = 0; i < 3000; ++i) {
        runtime.tick();
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void RuntimeFixture::exec(const std::string& sql) {
    auto lock = runtime.services->station->database()->lock();
    ASSERT_TRUE(lock);
    auto done = (**lock).exec(sql);
    ASSERT_TRUE(done) << done.error().text;
}

std::vector<json::Json> RuntimeFixture::rows(const std::string& sql) {
    auto lock = runtime.services->station->database()->lock();
    EXPECT_TRUE(lock);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed lock is reported
    // above and left here by hand.
    if (!lock) return {};
    auto out = operational::query_json_rows(**lock, sql, {});
    EXPECT_TRUE(out) << out.error().text;
    return out ? *out : std::vector<json::Json>{};
}

std::int64_t RuntimeFixture::count(const std::string& table) {
    auto found = rows("SELECT count(*) AS n FROM " + table);
    // A failed query gives -1, which cannot be mistaken for the 0 of an empty table.
    return found.empty() ? -1 : found[0]["n"].get<std::int64_t>();
}

}  // namespace native_runtime::test
