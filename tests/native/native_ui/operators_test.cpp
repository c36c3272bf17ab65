// Choosing the operator: the session store's answer comes back unchanged, and only a login
// that succeeded announces "session-changed".
#include "native/native_ui/operators.h"
#include "core/operational/database.h"
#include "core/transfer/demo.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>

namespace native_ui {
namespace {

TEST(SelectOperator, LogsInAnnouncesAndRefusesWithoutAnnouncing) {
    support::TempDir dir;
    // The callback and the test body both touch events, so each access takes this mutex and the
    // test does not depend on which thread delivers an event.
    std::mutex events_mutex;
    std::vector<EmittedEvent> events;
    auto services = build_services(dir.path(), [&](RuntimeEvent e) {
        std::lock_guard lock(events_mutex);
        if (auto* emitted = std::get_if<EmittedEvent>(&e)) events.push_back(*emitted);
    });
    ASSERT_TRUE(services) << services.error().text;
    ASSERT_TRUE(transfer::seed_demo_data(*services->station->persisted(), "2.0.4"));
    {
        // The block gives the database lock back before select_operator has to look up the same
        // operators.
        auto lock = services->station->database()->lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE((**lock).exec(
            "INSERT INTO operators (uuid, full_name, short_code, pin_hash, is_active) VALUES "
            "('pin-op', 'С ПИНом', '07', "
            "'pbkdf2_sha256$1000$salt$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=', 1)"));
    }
    const auto session_events = [&] {
        std::lock_guard lock(events_mutex);
        return std::ranges::count(events, std::string("session-changed"), &EmittedEvent::name);
    };

    // A refused login is a successful call whose value is a LoginRefusal. The error side is for a
    // call that could not be carried out, so ASSERT_TRUE holds for the wrong PIN and for the
    // unknown uuid.
    auto bad = select_operator(*services, "pin-op", "0000");
    ASSERT_TRUE(bad) << bad.error().text;
    EXPECT_EQ(*bad, session::LoginOutcome{session::LoginRefusal::bad_pin});
    auto missing = select_operator(*services, "nobody", "");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, session::LoginOutcome{session::LoginRefusal::not_found});
    // Counting here, after both refusals, ties the single event found later to the login that
    // succeeded.
    EXPECT_EQ(session_events(), 0);

    auto ok = select_operator(*services, "demo-operator", "");
    ASSERT_TRUE(ok) << ok.error().text;
    EXPECT_TRUE(std::holds_alternative<session::Session>(*ok));
    ASSERT_EQ(session_events(), 1);
    {
        // The iterator points into events, and a push_back from the callback could move the
        // elements, so the lock covers the search and both reads. The count of 1 above means the
        // search cannot end at end().
        std::lock_guard lock(events_mutex);
        const auto it =
            std::ranges::find(events, std::string("session-changed"), &EmittedEvent::name);
        EXPECT_EQ(it->payload["uuid"], "demo-operator");
        EXPECT_EQ(it->payload["full_name"], "Демо-оператор");
    }
    // The callback refers to events and events_mutex, so the station is stopped while both still
    // exist.
    services->station->shutdown();
}

}  // namespace
}  // namespace native_ui
