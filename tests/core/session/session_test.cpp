#include "core/session/session.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

namespace {

using records_test::RecordsTest;

// PIN 1234, derived independently (Python's hashlib.pbkdf2_hmac).
constexpr const char* kHash1234 =
    "pbkdf2_sha256$1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=";

class OperatorSession : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        sql(std::string("INSERT INTO operators (uuid, full_name, short_code, pin_hash, is_active) "
                        "VALUES ('u-pin', 'Anna Berg', 'AB', '") +
            kHash1234 +
            "\n', 1), ('u-open', 'Ivo', NULL, '  ', 1), "
            "('u-null', 'Olga', 'O', NULL, 1), ('u-gone', 'Carl', 'C', NULL, 0)");
    }
    std::optional<session::LoginOutcome> login(const std::string& uuid, const std::string& pin) {
        auto r = session::set_operator_session(store_, db(), uuid, pin);
        EXPECT_TRUE(r) << r.error().text;
        return r ? std::optional(*r) : std::nullopt;
    }
    session::OperatorSessionStore store_{dir_.path()};
};

TEST_F(OperatorSession, LoginChecksPinAndKeepsSessionOnFailure) {
    using session::LoginRefusal;
    using session::Session;
    struct Case {
        const char* uuid;
        const char* pin;
        session::LoginOutcome reply;
        const char* current;  // uuid logged in afterwards, "" for none
    };
    const Case cases[] = {
        {"u-pin", "1235", LoginRefusal::bad_pin, ""},
        {"u-pin", "1234 ", LoginRefusal::bad_pin, ""},
        {"u-pin", "1234", Session{"u-pin", "Anna Berg", "AB"}, "u-pin"},
        {"u-gone", "", LoginRefusal::not_found, "u-pin"},
        {"u-nobody", "", LoginRefusal::not_found, "u-pin"},
        {"u-pin", "0000", LoginRefusal::bad_pin, "u-pin"},
        {"u-open", "anything", Session{"u-open", "Ivo", ""}, "u-open"},
        {"u-null", "", Session{"u-null", "Olga", "O"}, "u-null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(login(c.uuid, c.pin), c.reply) << c.uuid << " / " << c.pin;
        auto current = session::current_operator(store_);
        EXPECT_EQ(current ? current->uuid : "", c.current) << c.uuid << " / " << c.pin;
    }
}

TEST_F(OperatorSession, RemembersLastOperatorAcrossLogout) {
    EXPECT_FALSE(session::current_operator(store_));
    login("u-pin", "1234");
    const auto path = dir_.path() / "last-operator.json";
    EXPECT_EQ(store_.last_operator_path(), path);
    EXPECT_EQ(support::read_text(path), R"({"uuid":"u-pin"})");
    login("u-open", "");
    EXPECT_EQ(support::read_text(path), R"({"uuid":"u-open"})");

    ASSERT_TRUE(session::clear_operator_session(store_));
    ASSERT_TRUE(session::clear_operator_session(store_));
    EXPECT_FALSE(session::current_operator(store_));
    EXPECT_EQ(support::read_text(path), R"({"uuid":"u-open"})");
    // Only the file itself is left: no temporary files beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        files += entry.path().filename().string().find("last-operator") != std::string::npos;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(OperatorSession, UnwritableDataDirectoryDoesNotFailLogin) {
    session::OperatorSessionStore store(dir_.path() / "client_data.db");  // a file, not a folder
    auto r = session::set_operator_session(store, db(), "u-open", "");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_TRUE(std::holds_alternative<session::Session>(*r));
    EXPECT_EQ(session::current_operator(store)->full_name, "Ivo");
}

// A pack let through before a logout keeps the operator it was let through for, and the
// logout looks at the open work only after that pack is recorded.
TEST_F(OperatorSession, ALogoutWaitsForEveryHeldPackAndGivesUpAfterItsBound) {
    const auto& db = this->db();
    auto store = std::make_shared<session::OperatorSessionStore>(dir_.path());
    ASSERT_TRUE(session::set_operator_session(*store, db, "u-null", ""));

    auto first = session::hold_operator(store);
    auto second = session::hold_operator(store);
    ASSERT_TRUE(first->owner());
    EXPECT_EQ(first->owner()->uuid, "u-null");

    // Held and never released within the bound: the logout is refused and nobody leaves.
    auto refused = session::logout_operator(*store, db, false, std::chrono::milliseconds(20));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, session::kLogoutWaitedTooLong);
    EXPECT_TRUE(session::current_operator(*store));
    EXPECT_FALSE(session::logout_waiting(*store));

    auto logout = std::async(std::launch::async, [&] {
        return session::logout_operator(*store, db, false, std::chrono::minutes(2));
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!session::logout_waiting(*store) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(session::logout_waiting(*store));
    first->release();
    first->release();  // a second release gives back nothing more
    // The second hold still keeps the operator logged in.
    EXPECT_TRUE(session::logout_waiting(*store));
    EXPECT_EQ(session::current_operator(*store)->uuid, "u-null");
    second.reset();
    auto answer = logout.get();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ((*answer)["ok"], true);
    EXPECT_FALSE(session::current_operator(*store));
    EXPECT_FALSE(session::logout_waiting(*store));
    // A hold taken now carries nobody: the station works without an operator.
    EXPECT_FALSE(session::hold_operator(store)->owner());
}

// A logout that must wait says so before it waits, and a stop ends its wait at once with the
// operator still at work; one that need not wait says nothing.
TEST_F(OperatorSession, ALogoutThatWaitsSaysSoAndCanBeCalledOff) {
    const auto& db = this->db();
    auto store = std::make_shared<session::OperatorSessionStore>(dir_.path());
    ASSERT_TRUE(session::set_operator_session(*store, db, "u-null", ""));

    auto held = session::hold_operator(store);
    std::stop_source stop;
    std::promise<void> told;
    auto logout = std::async(std::launch::async, [&] {
        return session::logout_operator(
            *store, db, false,
            session::LogoutWait{.limit = std::chrono::minutes(2),
                                .stop = stop.get_token(),
                                .waiting = [&told] { told.set_value(); }});
    });
    ASSERT_EQ(told.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    stop.request_stop();
    ASSERT_EQ(logout.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    auto answer = logout.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text, session::kLogoutCancelled);
    EXPECT_EQ(session::current_operator(*store)->uuid, "u-null");
    EXPECT_FALSE(session::logout_waiting(*store));

    // Nothing held: no word of a wait, and the operator leaves.
    held.reset();
    int waits = 0;
    auto done = session::logout_operator(*store, db, false,
                                         session::LogoutWait{.waiting = [&waits] { ++waits; }});
    ASSERT_TRUE(done) << done.error().text;
    EXPECT_EQ((*done)["ok"], true);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(session::current_operator(*store));
}

}  // namespace
