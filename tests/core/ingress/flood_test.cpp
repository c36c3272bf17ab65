// Neighbours that open connections as fast as they can and hold each one until the listener ends
// it: what the listener keeps of them is bounded by the listener, not by how fast they come, and
// the station server's push is answered meanwhile.

#include "tests/core/ingress/ingress_fixture.h"
#include "tests/support/connection_flood.h"
#include "tests/support/raw_http.h"
#include "tests/support/wait_until.h"

#include <sys/resource.h>

#include <algorithm>

namespace ingress_flood {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPushedJob =
    R"({"type":"PRINT_JOB","job_id":"99","nomenclature_id":7,"nomenclature_name":"Сыр",)"
    R"("quantity":3,"quantity_unit":"kg"})";

std::string push_request() {
    return "POST /api/print_job HTTP/1.1\r\nContent-Length: " +
           std::to_string(std::string_view(kPushedJob).size()) + "\r\n\r\n" + kPushedJob;
}

// Waits long enough that nothing of the flood ends by a time-out while the test looks: what the
// listener lets go, it lets go because of the flood.
class IngressFlood : public fixture::RunningIngress {
  protected:
    void SetUp() override {
        // The flood holds up to a thousand connections of its own beside the listener's.
        rlimit files{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ASSERT_GE(files.rlim_cur, 4096u) << "too few descriptors for the flood";
        auto config = fixture::short_waits();
        config.header_timeout = 60s;
        config.head_deadline = 60s;
        config.request_timeout = 60s;
        config.linger = 60s;
        start(config);
        set_server_ip("127.0.0.2");
    }
};

TEST_F(IngressFlood, WhatAFloodHoldsIsBoundedByTheListenerAndThePushIsAnswered) {
    struct Case {
        const char* what;
        std::string source;
        std::string request;
        std::size_t most_held;
    } cases[] = {
        // Refused at connect: a few linger after their answer, the rest are closed at once.
        {"a refused sender that sends nothing", "127.0.0.3", "",
         ingress::kMostRefusedLingering + 1},
        {"a refused sender that asks", "127.0.0.3", "GET /api/full_sync HTTP/1.1\r\n\r\n",
         ingress::kMostRefusedLingering + 1},
        {"this machine asking the snapshot and never reading", "127.0.0.1",
         "GET /api/full_sync HTTP/1.1\r\n\r\n", ingress::kMostConnections},
        {"this machine saying nothing", "127.0.0.1", "", ingress::kMostConnections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto accepted_before = state_->accepted_requests.load();
        std::size_t most_held = 0;
        {
            // More than the listener may keep, and fewer than it keeps and queues together,
            // so that the push finds room in the listen queue even under a sanitizer on a busy
            // machine.
            support::ConnectionFlood flood({.port = port(),
                                            .source_ip = c.source,
                                            .request = c.request,
                                            .threads = 8,
                                            .most_per_thread = 24});
            // Until the listener has taken many times what it may keep (or kept more).
            const bool flooded = support::wait_until(
                [&] {
                    most_held = std::max(most_held, support::held_connections(port()));
                    return most_held > c.most_held ||
                           state_->accepted_requests.load() - accepted_before >=
                               4 * ingress::kMostConnections;
                },
                120s);
            ASSERT_TRUE(flooded) << "the flood made " << flood.connected() << " connections";
            // Answered in turn, behind the flood's connections the listener takes first: under a
            // sanitizer on a busy machine that can take longer than a plain request's wait.
            support::RawHttpConnection push(port(), "127.0.0.2");
            push.send(push_request());
            auto pushed = push.read_reply(120s);
            EXPECT_EQ(pushed.status, 200)
                << "reset " << pushed.reset << ", closed " << pushed.closed << ": " << pushed.body;
        }
        EXPECT_LE(most_held, c.most_held);
        // What the flood left is let go as its connections end.
        EXPECT_TRUE(
            support::wait_until([&] { return support::held_connections(port()) == 0; }, 120s))
            << support::held_connections(port()) << " connections still held";
    }
}

}  // namespace
}  // namespace ingress_flood
