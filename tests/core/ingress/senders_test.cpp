// Senders are judged when they connect: a refused one is answered at once, and no sender,
// slow, silent or refused, keeps the station server's push waiting.

#include "core/ingress/senders.h"
#include "tests/core/ingress/ingress_fixture.h"
#include "tests/support/raw_http.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ingress_senders {
namespace {

using namespace std::chrono_literals;
using support::RawHttpConnection;

constexpr const char* kPushedJob =
    R"({"type":"PRINT_JOB","job_id":"77","nomenclature_id":7,"nomenclature_name":"Сыр",)"
    R"("quantity":3,"quantity_unit":"kg"})";

std::string push_request() {
    return "POST /api/print_job HTTP/1.1\r\nContent-Length: " +
           std::to_string(std::string_view(kPushedJob).size()) + "\r\n\r\n" + kPushedJob;
}

// Waits of a minute: only a listener that reads its senders side by side answers the push
// while another sender is still sending.
class IngressSenders : public fixture::RunningIngress {
  protected:
    void SetUp() override {
        auto config = fixture::short_waits();
        config.header_timeout = 60s;
        config.head_deadline = 60s;
        config.request_timeout = 60s;
        start(config);
        set_server_ip("127.0.0.2");
    }
};

// A head that never ends, a byte every 20 ms for up to a minute, from `source`.
class SlowSender {
  public:
    SlowSender(std::uint16_t port, const std::string& source) : connection_(port, source) {
        connection_.send("POST /api/print_job HTTP/1.1\r\n");
        thread_ = std::jthread([this](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any never;
            for (int i = 0; i < 3000; ++i) {
                if (!connection_.send("X")) return;
                std::unique_lock lock(mutex);
                never.wait_for(lock, stop, 20ms, [] { return false; });
                if (stop.stop_requested()) return;
            }
            finished_ = true;
        });
    }
    ~SlowSender() { thread_.request_stop(); }
    bool finished() const { return finished_; }
    RawHttpConnection& connection() { return connection_; }

  private:
    RawHttpConnection connection_;
    std::atomic<bool> finished_ = false;
    std::jthread thread_;
};

TEST_F(IngressSenders, RefusedTricklerIsAnsweredAtOnceAndThePushGoesThrough) {
    SlowSender stranger(port(), "127.0.0.3");
    auto refused = stranger.connection().read_reply(30s);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, R"({"error":"Forbidden"})");
    EXPECT_FALSE(stranger.finished());

    SlowSender other_stranger(port(), "127.0.0.3");
    auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
    EXPECT_EQ(pushed.status, 200) << pushed.body;
    EXPECT_EQ(pushed.body, R"({"job_id":77,"success":true})");
    EXPECT_FALSE(other_stranger.finished());
    EXPECT_EQ(log_lines("WARN").front(), "sync ingress refused sender 127.0.0.3");
}

TEST_F(IngressSenders, SilentAndSlowPermittedSendersHoldNoOtherSender) {
    std::vector<std::unique_ptr<RawHttpConnection>> silent;
    for (int i = 0; i < 100; ++i) silent.push_back(std::make_unique<RawHttpConnection>(port()));
    SlowSender slow_local(port(), "127.0.0.1");
    SlowSender slow_server(port(), "127.0.0.2");

    for (int i = 0; i < 3; ++i) {
        auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
        EXPECT_EQ(pushed.status, 200) << pushed.body;
    }
    EXPECT_FALSE(slow_local.finished());
    EXPECT_FALSE(slow_server.finished());
    // The silent ones are still being waited for, and others still connect.
    EXPECT_FALSE(silent.front()->read_reply(1ms).closed);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(support::raw_request(port(), "OPTIONS / HTTP/1.1\r\n\r\n").status, 200) << i;
    }
}

// A server named by a host name whose name server does not answer: the listener goes on with
// every other sender meanwhile, and judges the waiting one once the name is resolved.
TEST_F(IngressSenders, UnansweredServerNameHoldsNoOneAndIsUsedOnceResolved) {
    struct Resolver {
        std::mutex mutex;
        std::condition_variable answered;
        bool released = false;
        std::atomic<int> asked = 0;
    };
    auto resolver = std::make_shared<Resolver>();
    state_.reset();
    auto config = fixture::short_waits();
    config.head_deadline = 60s;
    config.header_timeout = 60s;
    config.resolve = [resolver](const std::string& host) {
        resolver->asked.fetch_add(1);
        std::unique_lock lock(resolver->mutex);
        resolver->answered.wait(lock, [&] { return resolver->released; });
        return host == "station.example"
                   ? std::vector{*ingress::PeerAddress::from_ip_text("127.0.0.2")}
                   : std::vector<ingress::PeerAddress>{};
    };
    start(config);
    set_server_ip("http://station.example:8000");

    auto stranger = std::async(std::launch::async, [&] {
        return support::raw_request(port(), push_request(), "127.0.0.3");
    });
    auto server = std::async(std::launch::async, [&] {
        return support::raw_request(port(), push_request(), "127.0.0.2");
    });
    while (resolver->asked.load() == 0) std::this_thread::yield();
    // This machine is no outside sender: answered while the name is being asked for.
    EXPECT_EQ(support::raw_request(port(), push_request()).status, 200);
    {
        std::lock_guard lock(resolver->mutex);
        resolver->released = true;
    }
    resolver->answered.notify_all();
    EXPECT_EQ(server.get().status, 200);
    EXPECT_EQ(stranger.get().status, 403);
    EXPECT_EQ(resolver->asked.load(), 1);  // once for every sender
    state_.reset();
}

// The name server may not answer for long: the listener asks it off its own road and goes on.
TEST(ServerAddresses, NameIsResolvedOffTheCallersRoadAndTheLastAnswerStandsMeanwhile) {
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    std::atomic<int> asked = 0;
    ingress::ServerAddresses names(
        [&](const std::string& host) {
            asked.fetch_add(1);
            std::unique_lock lock(mutex);
            released_cv.wait(lock, [&] { return released; });
            return host == "station.example"
                       ? std::vector{*ingress::PeerAddress::from_ip_text("10.0.0.5")}
                       : std::vector<ingress::PeerAddress>{};
        },
        0s, 0s);
    EXPECT_FALSE(names.addresses("station.example"));  // asked, not answered: at once
    while (asked.load() == 0) std::this_thread::yield();
    EXPECT_FALSE(names.addresses("station.example"));
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    released_cv.notify_all();
    std::optional<std::vector<ingress::PeerAddress>> answer;
    while (!(answer = names.addresses("station.example"))) std::this_thread::yield();
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front().ip_text(), "10.0.0.5");
    // With a refresh time of zero each look asks anew, and the last answer stands meanwhile.
    EXPECT_TRUE(names.addresses("station.example"));
    while (asked.load() < 2) std::this_thread::yield();
    EXPECT_TRUE(names.addresses("station.example"));
}

}  // namespace
}  // namespace ingress_senders
