// Programs on this machine that ask for the data snapshot and never read it: each holds only
// its own connection, the station server's pushes are answered meanwhile, and what is left
// unread is bounded in time and in memory.

#include "core/ingress/request.h"
#include "tests/core/ingress/ingress_fixture.h"
#include "tests/support/raw_http.h"
#include "tests/support/unified_document.h"
#include "tests/support/wait_until.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

namespace ingress_readers {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPushedJob =
    R"({"type":"PRINT_JOB","job_id":"88","nomenclature_id":7,"nomenclature_name":"Сыр",)"
    R"("quantity":3,"quantity_unit":"kg"})";

std::string push_request() {
    return "POST /api/print_job HTTP/1.1\r\nContent-Length: " +
           std::to_string(std::string_view(kPushedJob).size()) + "\r\n\r\n" + kPushedJob;
}

std::string post_request(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Asks for the snapshot from this machine and reads nothing: its receive window is a few
// kilobytes, so the reply stays in the station's hands.
class SilentReader {
  public:
    explicit SilentReader(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
        const std::string_view ask = "GET /api/full_sync HTTP/1.1\r\n\r\n";
        EXPECT_EQ(::send(fd_, ask.data(), ask.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(ask.size()));
    }
    ~SilentReader() { ::close(fd_); }
    SilentReader(const SilentReader&) = delete;
    SilentReader& operator=(const SilentReader&) = delete;

    // Whether the first bytes of the reply are here (looked at, not taken).
    bool reply_begun() const {
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }
    // Reads at last, until the station closes: the whole reply.
    support::RawReply read_all() {
        support::RawReply reply;
        std::string received;
        char buffer[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 30'000) <= 0) break;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                reply.closed = n == 0;
                reply.reset = n < 0;
                break;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
        const auto end = received.find("\r\n\r\n");
        reply.head = received.substr(0, end);
        if (end != std::string::npos) reply.body = received.substr(end + 4);
        if (received.starts_with("HTTP/1.1 ")) reply.status = std::stoi(received.substr(9, 3));
        return reply;
    }

  private:
    int fd_ = -1;
};

// Under a sanitizer on a busy machine eight snapshots take tens of seconds to begin.
template <class Done>
bool wait_until(Done done, std::chrono::seconds limit = 120s) {
    return support::wait_until(done, limit);
}

class IngressReaders : public fixture::RunningIngress {
  protected:
    static constexpr int kProducts = 30;
    void SetUp() override {}

    // The station server at 127.0.0.2, a catalogue whose snapshot is some megabytes (products
    // with notes of `note_bytes`), and then
    // the listener with `config`'s waits. The catalogue goes in under a minute's waits and a
    // reader that waits as long: on a busy machine under a sanitizer its parse alone can take
    // longer than a short wait.
    void start_with_catalogue(ingress::IngressConfig config, std::size_t note_bytes = 200'000) {
        start(minute_waits());
        // Products with long notes: a snapshot larger than what a connection's buffers hold.
        auto catalogue = support::make_unified_document({.products = kProducts});
        for (auto& product : catalogue["payload"]["nomenclature"]) {
            product["extra_data"]["note"] = std::string(note_bytes, 'n');
        }
        support::RawHttpConnection sync(port());
        ASSERT_TRUE(sync.send(post_request("/api/full_sync", catalogue.dump())));
        auto synced = sync.read_reply(120s);
        ASSERT_EQ(synced.status, 200) << synced.body;
        set_server_ip("127.0.0.2");
        auto snapshot = ask_snapshot();
        ASSERT_EQ(snapshot.status, 200);
        snapshot_bytes_ = snapshot.body.size();
        state_.reset();
        start(std::move(config));
    }

    // The snapshot asked for and read whole: dumping and sending some megabytes takes seconds
    // under a sanitizer on a busy machine, longer than a small request's reply is waited for.
    support::RawReply ask_snapshot() {
        support::RawHttpConnection ask(port());
        EXPECT_TRUE(ask.send("GET /api/full_sync HTTP/1.1\r\n\r\n"));
        return ask.read_reply(120s);
    }

    std::size_t snapshot_bytes_ = 0;

    static ingress::IngressConfig minute_waits() {
        auto config = fixture::short_waits();
        config.header_timeout = 60s;
        config.head_deadline = 60s;
        config.request_timeout = 60s;
        return config;
    }
};

TEST_F(IngressReaders, PushesAreAnsweredWhileSnapshotReadersNeverRead) {
    // Each reply must be taken within the listener's reply time-out: the first one begins before
    // the wait for all eight, which can take minutes under a sanitizer on a busy machine, so the
    // time-out here is longer than every wait of the test together.
    auto config = minute_waits();
    config.request_timeout = 10min;
    ASSERT_NO_FATAL_FAILURE(start_with_catalogue(config));
    std::vector<std::unique_ptr<SilentReader>> readers;
    for (int i = 0; i < 8; ++i) readers.push_back(std::make_unique<SilentReader>(port()));
    // Every one of them has its reply begun: the listener is past all eight. Eight snapshots of
    // 6 MB take minutes under a sanitizer on a busy machine, within the reply time-out above.
    ASSERT_TRUE(wait_until(
        [&] {
            for (const auto& r : readers) {
                if (!r->reply_begun()) return false;
            }
            return true;
        },
        std::chrono::seconds(9 * 60)))
        << "the listener did not begin every reply";

    for (int i = 0; i < 3; ++i) {
        auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
        ASSERT_EQ(pushed.status, 200) << "push " << i << ": " << pushed.body;
        EXPECT_EQ(pushed.body, R"({"job_id":88,"success":true})");
    }
    // The readers are still being waited for: one that reads at last gets its reply whole.
    auto late = readers.front()->read_all();
    ASSERT_EQ(late.status, 200);
    EXPECT_TRUE(late.closed);
    EXPECT_EQ(late.body.size(), snapshot_bytes_);
    EXPECT_EQ(json::Json::parse(late.body)["nomenclature"].size(),
              static_cast<std::size_t>(kProducts));
}

// A reply must be taken within the write time-out; the listener gives it up after that and
// goes on with the others.
TEST_F(IngressReaders, AReplyNotTakenWithinTheWriteTimeOutIsGivenUp) {
    auto config = minute_waits();
    config.request_timeout = 300ms;
    ASSERT_NO_FATAL_FAILURE(start_with_catalogue(config));
    SilentReader reader(port());
    ASSERT_TRUE(wait_until([&] {
        for (const auto& line : log_lines("WARN")) {
            if (line == "sync ingress response failed: reply write deadline passed") return true;
        }
        return false;
    })) << "the unread reply was never given up";
    auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
    EXPECT_EQ(pushed.status, 200) << pushed.body;
    // Reading at last, the reader finds its reply cut short where the listener gave it up.
    auto cut = reader.read_all();
    EXPECT_EQ(cut.status, 200);
    EXPECT_LT(cut.body.size(), snapshot_bytes_);
}

// Unread replies are held up to a bound: past it the snapshot is refused until a reader has
// taken its reply, while pushes are still answered.
TEST_F(IngressReaders, UnreadRepliesAreHeldUpToTheirBound) {
    // The held reply must be taken whole within the listener's reply time-out, counted from its
    // start: under a sanitizer on a busy machine the requests meanwhile and the read itself
    // took longer than a minute, so the time-out here is longer than the whole test.
    auto config = minute_waits();
    config.request_timeout = 10min;
    config.most_reply_bytes_held = 64 * 1024;
    ASSERT_NO_FATAL_FAILURE(start_with_catalogue(config));
    SilentReader holding(port());
    ASSERT_TRUE(wait_until([&] { return holding.reply_begun(); }));

    auto refused = support::raw_request(port(), "GET /api/full_sync HTTP/1.1\r\n\r\n");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, R"({"error":"Too many replies are waiting to be read"})");
    auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
    EXPECT_EQ(pushed.status, 200) << pushed.body;

    EXPECT_EQ(holding.read_all().status, 200);
    auto served = ask_snapshot();
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body.size(), snapshot_bytes_);
}

// Unread replies are held up to a count too, however small each is: past it the snapshot is
// refused before it is made, so readers that ask and never read, coming without end, do not
// keep the listener making snapshots; pushes are still answered.
TEST_F(IngressReaders, UnreadRepliesAreHeldUpToTheirCount) {
    auto config = minute_waits();
    config.request_timeout = 10min;
    ASSERT_NO_FATAL_FAILURE(start_with_catalogue(config, 100'000));
    std::vector<std::unique_ptr<SilentReader>> readers;
    for (std::size_t i = 0; i < ingress::kMostUnreadReplies; ++i) {
        readers.push_back(std::make_unique<SilentReader>(port()));
    }
    ASSERT_TRUE(wait_until([&] {
        for (const auto& r : readers) {
            if (!r->reply_begun()) return false;
        }
        return true;
    })) << "the listener did not begin every reply";

    auto refused = support::raw_request(port(), "GET /api/full_sync HTTP/1.1\r\n\r\n");
    ASSERT_EQ(refused.status, 503) << refused.body.size() << " bytes answered";
    EXPECT_EQ(refused.body, R"({"error":"Too many replies are waiting to be read"})");
    auto pushed = support::raw_request(port(), push_request(), "127.0.0.2");
    EXPECT_EQ(pushed.status, 200) << pushed.body;

    // One reader takes its reply: the next one is served whole.
    EXPECT_EQ(readers.front()->read_all().status, 200);
    readers.erase(readers.begin());
    auto served = ask_snapshot();
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body.size(), snapshot_bytes_);
}

}  // namespace
}  // namespace ingress_readers
