#include "webview/shell/work_grant.h"

#include "webview/shell/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kGrace = 150ms;
// Far past every wait of these tests: a page whose streams dropped is never handed on in them,
// unless a test asks for a short away limit.
constexpr auto kAway = 60s;

bool production(std::string_view command, const json& args) {
    return command == "record" || (command == "choose" && args.contains("product"));
}

// The grant with the changes it announced, in order (an announcement whose turn did not grow
// tells no change).
class Grant : public testing::Test {
  protected:
    using Clock = std::chrono::steady_clock;

    explicit Grant(std::chrono::milliseconds away = kAway)
        : grant_(kGrace, away, [this](const nlohmann::ordered_json& payload) {
              std::lock_guard lock(mutex_);
              const auto turn = payload["turn"].get<std::uint64_t>();
              EXPECT_GE(turn, turn_);
              if (turn > turn_) {
                  told_.push_back(json(payload["page"]));
                  told_at_ = Clock::now();
              }
              turn_ = turn;
              cv_.notify_all();
          }) {
        grant_.set_production(production);
    }

    std::vector<json> told() {
        std::lock_guard lock(mutex_);
        return told_;
    }
    // Waits for the announcement of `page` (null: nobody), at most 10 s.
    bool told_page(const json& page) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 10s, [&] { return !told_.empty() && told_.back() == page; });
    }
    std::optional<std::string> refusal(std::string_view command, const std::string& page,
                                       const json& args = json::object()) {
        return grant_.refusal(command, args, shell::Caller{true, page});
    }

    // When the last change was told.
    Clock::time_point told_at() {
        std::lock_guard lock(mutex_);
        return told_at_;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<json> told_;
    std::uint64_t turn_ = 0;
    Clock::time_point told_at_{};
    shell::WorkGrant grant_;  // last: its hand-on thread stops before the members it tells go
};

// A grant whose working page, its streams dropped, is handed on soon enough to wait for.
class ShortAway : public Grant {
  protected:
    static constexpr auto kShortAway = 600ms;
    ShortAway() : Grant(kShortAway) {}
};

TEST_F(Grant, TheNewestPageWorksAndTheOthersProductionIsRefused) {
    grant_.stream_opened(1, "page-a");
    EXPECT_TRUE(grant_.take("page-a"));
    grant_.stream_opened(2, "page-b");
    EXPECT_EQ(grant_.working(), "page-a");  // a stream alone (a reconnect) takes nothing
    EXPECT_TRUE(grant_.take("page-b"));
    EXPECT_EQ(grant_.working(), "page-b");
    EXPECT_EQ(told(), (std::vector<json>{"page-a", "page-b"}));

    struct Case {
        std::string_view command;
        shell::Caller caller;
        json args;
        bool refused;
    };
    const Case cases[] = {
        {"record", {true, "page-b"}, json::object(), false},
        {"record", {true, "page-a"}, json::object(), true},
        {"record", {true, ""}, json::object(), true},          // a page that names no page
        {"record", {false, ""}, json::object(), false},        // no page: a script with the token
        {"read", {true, "page-a"}, json::object(), false},     // reads stay open
        {"choose", {true, "page-a"}, json::object(), false},   // asking the choice
        {"choose", {true, "page-a"}, {{"product", 3}}, true},  // making it
    };
    for (const auto& c : cases) {
        const auto refusal = grant_.refusal(c.command, c.args, c.caller);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.command << " from " << c.caller.id;
        if (refusal) {
            EXPECT_EQ(*refusal, shell::kWorkedElsewhere);
        }
    }
}

TEST_F(Grant, AnOlderPageTakesTheWorkOverAndBack) {
    grant_.stream_opened(1, "page-a");
    grant_.take("page-a");
    grant_.stream_opened(2, "page-b");
    grant_.take("page-b");
    ASSERT_TRUE(refusal("record", "page-a"));
    grant_.take("page-a");
    EXPECT_FALSE(refusal("record", "page-a"));
    EXPECT_TRUE(refusal("record", "page-b"));
    grant_.take("page-b");
    EXPECT_FALSE(refusal("record", "page-b"));
    EXPECT_TRUE(refusal("record", "page-a"));
    EXPECT_EQ(told().size(), 4u);
    // Taking what it holds tells nobody anything new.
    grant_.take("page-b");
    EXPECT_EQ(told().size(), 4u);
    EXPECT_FALSE(grant_.take(""));
    EXPECT_FALSE(grant_.take("page a"));
    EXPECT_FALSE(grant_.take(std::string(65, 'x')));
    EXPECT_EQ(grant_.working(), "page-b");
}

TEST_F(Grant, AReloadKeepsTheWorkAndAClosedPageHandsItToTheNewestLeft) {
    grant_.stream_opened(1, "page-a");
    grant_.take("page-a");
    grant_.stream_opened(2, "page-b");
    grant_.take("page-b");
    grant_.stream_opened(3, "page-c");
    grant_.take("page-c");
    grant_.take("page-a");  // the oldest took over: page-c is the newest of the others

    // A reload: the page says it goes, its old stream ends, the new visit's opens and the page
    // claims the work again.
    grant_.page_going("page-a");
    grant_.stream_ended(1);
    grant_.stream_opened(4, "page-a", "visit-2");
    grant_.take("page-a");
    std::this_thread::sleep_for(kGrace * 2);
    EXPECT_EQ(grant_.working(), "page-a");
    EXPECT_EQ(told().back(), "page-a");

    // Closed: after the grace the newest page left works.
    grant_.page_going("page-a", "visit-2");
    grant_.stream_ended(4);
    EXPECT_EQ(grant_.working(), "page-a");  // within the grace
    ASSERT_TRUE(told_page("page-c"));
    EXPECT_FALSE(refusal("record", "page-c"));
    // Said once the stream had ended: the same.
    grant_.stream_ended(3);
    grant_.page_going("page-c");
    ASSERT_TRUE(told_page("page-b"));
    grant_.page_going("page-b");
    grant_.stream_ended(2);
    ASSERT_TRUE(told_page(nullptr));
    EXPECT_TRUE(refusal("record", "page-b"));

    // With nobody working, the next page that comes works at once.
    grant_.stream_opened(5, "page-d");
    EXPECT_EQ(grant_.working(), "page-d");
}

TEST_F(Grant, APageWhoseStreamDroppedKeepsTheWorkWellPastTheGraceAndOnceItComesBack) {
    grant_.stream_opened(1, "page-a", "a-1");
    grant_.take("page-a");
    grant_.stream_opened(2, "page-b", "b-1");
    grant_.take("page-b");
    const auto changes = told().size();

    // A blip: the working page's stream drops and comes back a while later (its event source
    // reconnects by itself); it never said it goes.
    grant_.stream_ended(2);
    std::this_thread::sleep_for(kGrace * 5);
    EXPECT_EQ(grant_.working(), "page-b");
    EXPECT_TRUE(refusal("record", "page-a"));
    grant_.stream_opened(3, "page-b", "b-1");
    std::this_thread::sleep_for(kGrace * 2);
    EXPECT_EQ(grant_.working(), "page-b");
    EXPECT_FALSE(refusal("record", "page-b"));
    EXPECT_EQ(told().size(), changes);  // the other page was never told it works

    // A visit that said it goes and came back (restored from the browser's cache) has not gone.
    grant_.page_going("page-b", "b-1");
    grant_.stream_ended(3);
    grant_.stream_opened(4, "page-b", "b-1");
    grant_.stream_ended(4);
    std::this_thread::sleep_for(kGrace * 5);
    EXPECT_EQ(grant_.working(), "page-b");

    // The word of an earlier visit (a reload's, late) does not shorten a later visit's wait.
    grant_.stream_opened(5, "page-b", "b-2");
    grant_.page_going("page-b", "b-1");
    grant_.stream_ended(5);
    std::this_thread::sleep_for(kGrace * 5);
    EXPECT_EQ(grant_.working(), "page-b");

    // Closed at last: its word hands the work on after the short grace.
    grant_.page_going("page-b", "b-2");
    ASSERT_TRUE(told_page("page-a"));
}

TEST_F(ShortAway, APageThatStaysAwayLosesTheWorkOnceItWasAwayTooLong) {
    struct Case {
        const char* what;
        bool take_without_stream;  // the page takes the work with no stream open
    };
    const Case cases[] = {{"its stream dropped", false}, {"it took the work streamless", true}};
    shell::StreamId stream = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto other = "other-" + std::to_string(stream);
        grant_.stream_opened(stream++, other);
        grant_.take(other);
        const auto since = Clock::now();
        if (c.take_without_stream) {
            grant_.take("page-x");
            ASSERT_TRUE(told_page("page-x"));
        } else {
            grant_.stream_opened(stream, "page-x");
            grant_.take("page-x");
            ASSERT_TRUE(told_page("page-x"));
            grant_.stream_ended(stream++);
        }
        ASSERT_TRUE(told_page(other));
        EXPECT_GE(told_at() - since, kShortAway);
    }
}

// Through the station's server: a page's stream names it, and a refused call never runs.
class GrantedServer : public testing::Test {
  protected:
    void SetUp() override {
        app_.work().set_production(production);
        app_.commands().add("record", [this](const json&) -> common::Result<json> {
            ++records_;
            return nullptr;
        });
        loop_thread_ = std::jthread([this] { loop_.run(); });
        auto port = server_.start();
        ASSERT_TRUE(port) << port.error().text;
        port_ = *port;
    }
    void TearDown() override {
        loop_.quit(0);
        server_.stop();
    }

    // A page's event stream, open until `close` is set and the next event comes.
    void open_page(const std::string& page, std::atomic<bool>& close,
                   const std::string& visit = {}) {
        readers_.emplace_back([this, page, visit, &close] {
            httplib::Client client("127.0.0.1", port_);
            client.Get("/ipc/events?token=" + std::string(kToken) + "&page=" + page +
                           (visit.empty() ? "" : "&visit=" + visit),
                       [&](const char*, size_t) { return !close.load(); });
        });
    }
    std::string record(const std::string& page) {
        httplib::Client client("127.0.0.1", port_);
        return client
            .Post("/ipc/record",
                  {{"X-Morvenkast-Token", kToken},
                   {"Origin", server_.origin()},
                   {"X-Morvenkast-Page", page}},
                  "{}", "application/json")
            ->body;
    }
    bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static constexpr const char* kToken = "0123456789abcdef";
    shell::QueueLoop loop_;
    shell::App app_{loop_};
    shell::IpcServer server_{app_, {0, kToken, shell::placeholder_assets()}};
    std::jthread loop_thread_;
    std::atomic<int> records_{0};
    int port_ = 0;
    std::atomic<bool> close_a_{false}, close_b_{false};
    std::vector<std::jthread> readers_;  // end with their streams, once the server stopped
};

TEST_F(GrantedServer, RefusesTheOtherPagesRecordBeforeItRunsAndHandsOnWhenThePageCloses) {
    open_page("page-a", close_a_);
    ASSERT_TRUE(eventually([&] { return app_.work().working() == "page-a"; }));
    open_page("page-b", close_b_, "visit-b");
    ASSERT_TRUE(eventually([&] { return app_.events().subscriber_count() == 2; }));
    app_.work().take("page-b");

    const std::string refused =
        R"({"error":")" + std::string(shell::kWorkedElsewhere) + R"(","ok":false})";
    EXPECT_EQ(record("page-a"), refused);
    EXPECT_EQ(record(""), refused);
    EXPECT_EQ(records_.load(), 0);
    EXPECT_EQ(record("page-b"), R"({"ok":true,"value":null})");
    EXPECT_EQ(records_.load(), 1);

    // The working page says it goes, and its reader goes with the next event.
    app_.work().page_going("page-b", "visit-b");
    close_b_ = true;
    app_.emit("tick");
    ASSERT_TRUE(eventually([&] { return app_.work().working() == "page-a"; }));
    EXPECT_EQ(record("page-a"), R"({"ok":true,"value":null})");
    EXPECT_EQ(records_.load(), 2);
}

}  // namespace
