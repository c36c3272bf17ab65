// Connections that other processes of this machine open to the page's server and leave idle,
// trickle, flood or never read: the page's own calls and files are answered beside them, and
// each is cut off.

#include "webview/shell/server.h"

#include "platform/memory/memory.h"
#include "tests/support/raw_http.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace idle_connections {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kToken = "0123456789abcdef";

// A head that never ends, sent a byte every `every` until the server stops taking it or
// `bytes` were sent.
class Trickler {
  public:
    Trickler(std::uint16_t port, std::chrono::milliseconds every, std::size_t bytes)
        : connection_(port) {
        // The first bytes are there before the caller goes on.
        connection_.send("GET / HTTP/1.1\r\nX-Trickle: ");
        thread_ = std::jthread([this, every, bytes](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any never;
            for (std::size_t i = 0; i < bytes; ++i) {
                if (!connection_.send("a")) {
                    cut_off_ = true;
                    return;
                }
                std::unique_lock lock(mutex);
                if (never.wait_for(lock, stop, every, [] { return false; })) return;
                if (stop.stop_requested()) return;
            }
        });
    }
    // True once the server closed the connection while bytes were still coming.
    bool cut_off() {
        thread_.join();
        return cut_off_;
    }
    support::RawHttpConnection& connection() { return connection_; }

  private:
    support::RawHttpConnection connection_;
    std::atomic<bool> cut_off_ = false;
    std::jthread thread_;
};

// The server is closed to a connection once the reply or the close arrived.
bool still_open(support::RawHttpConnection& connection) {
    return !connection.read_reply(1ms).closed;
}

// Asks for one of the page's files and never reads the reply: its receive window is a few
// kilobytes, so the reply stays in the server's hands.
class SilentReader {
  public:
    SilentReader(std::uint16_t port, std::string_view path) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
        const std::string ask = "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        EXPECT_EQ(::send(fd_, ask.data(), ask.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(ask.size()));
    }
    ~SilentReader() { ::close(fd_); }
    SilentReader(const SilentReader&) = delete;
    SilentReader& operator=(const SilentReader&) = delete;

    // The server began the reply (its first bytes are here, looked at and not taken) or closed
    // the connection: either way it is done with the request.
    bool answered() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

  private:
    int fd_ = -1;
};

// The placeholder page with one large module, as large as the receive and send buffers of a
// loopback connection together never are.
shell::AssetLookup page_with_large_module(std::size_t bytes) {
    auto module = std::make_shared<const std::string>(bytes, 'x');
    return [module, page = shell::placeholder_assets()](std::string_view path) {
        if (path == "/assets/module.js") {
            return std::optional<shell::Asset>(
                shell::Asset{*module, shell::content_type_for(path)});
        }
        return page(path);
    };
}

using support::wait_until;

class IdleConnections : public testing::Test {
  protected:
    void start(std::chrono::milliseconds head_time,
               shell::AssetLookup assets = shell::placeholder_assets()) {
        app_.commands().add("echo", [](const json& args) -> common::Result<json> { return args; });
        app_.commands().add(
            "announce",
            [this](const json& args) -> common::Result<json> {
                app_.emit("scale-reading", args);
                return nullptr;
            },
            shell::CommandThread::worker);
        loop_thread_ = std::jthread([this] { loop_.run(); });
        server_ = std::make_unique<shell::IpcServer>(
            app_, shell::ServerOptions{0, kToken, std::move(assets), head_time});
        auto port = server_->start();
        ASSERT_TRUE(port) << port.error().text;
        port_ = static_cast<std::uint16_t>(*port);
    }
    void TearDown() override {
        loop_.quit(0);
        if (server_) server_->stop();
    }

    httplib::Result call(const std::string& command, const std::string& body) {
        httplib::Client client("127.0.0.1", port_);
        // Far past the usual answer, short of the test's own time-out.
        client.set_read_timeout(20s);
        return client.Post("/ipc/" + command, {{"X-Morvenkast-Token", kToken}}, body,
                           "application/json");
    }

    shell::QueueLoop loop_;
    shell::App app_{loop_};
    std::unique_ptr<shell::IpcServer> server_;
    std::jthread loop_thread_;
    std::uint16_t port_ = 0;
};

// The connections arrive before the call, so the server meets them first; with a head time of
// an hour only the gate's holding them without a worker lets the call through.
TEST_F(IdleConnections, PageCallIsAnsweredWhileSilentAndTricklingConnectionsStayOpen) {
    start(std::chrono::hours(1));
    std::vector<std::unique_ptr<support::RawHttpConnection>> silent;
    for (int i = 0; i < 100; ++i)
        silent.push_back(std::make_unique<support::RawHttpConnection>(port_));
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < 20; ++i)
        tricklers.push_back(std::make_unique<Trickler>(port_, 100ms, 100'000));

    for (int i = 0; i < 3; ++i) {
        auto res = call("echo", R"({"n":)" + std::to_string(i) + "}");
        ASSERT_TRUE(res) << "no answer beside the idle connections: "
                         << httplib::to_string(res.error());
        EXPECT_EQ(res->body, R"({"ok":true,"value":{"n":)" + std::to_string(i) + "}}");
    }
    httplib::Client page("127.0.0.1", port_);
    page.set_read_timeout(20s);
    auto index = page.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);

    int open = 0;
    for (auto& c : silent) open += still_open(*c) ? 1 : 0;
    for (auto& t : tricklers) open += still_open(t->connection()) ? 1 : 0;
    EXPECT_EQ(open, 120);
}

// A connection must send its whole head within the head time from its arrival, however it
// trickles; the event stream, once admitted, is no waiting connection and stays.
TEST_F(IdleConnections, HeadNotWholeWithinTheHeadTimeIsClosedAndTheEventStreamStays) {
    start(300ms);
    std::promise<std::string> received;
    std::jthread reader([&] {
        httplib::Client client("127.0.0.1", port_);
        std::string buffer;
        client.Get(std::string("/ipc/events?token=") + kToken, [&](const char* data, size_t size) {
            buffer.append(data, size);
            auto at = buffer.find("data: ");
            auto end = buffer.find("\n\n", at);
            if (at == std::string::npos || end == std::string::npos) return true;
            received.set_value(buffer.substr(at, end - at));
            return false;
        });
    });
    for (int i = 0; i < 3000 && app_.events().subscriber_count() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(app_.events().subscriber_count(), 1u);

    support::RawHttpConnection silent(port_);
    // A byte every 20 ms for up to a minute: only the head time can end it early.
    Trickler trickler(port_, 20ms, 3000);
    EXPECT_TRUE(silent.read_reply(60s).closed);
    EXPECT_TRUE(trickler.cut_off());

    // Both were cut off past the head time; the stream that came before them is still there.
    ASSERT_EQ(app_.events().subscriber_count(), 1u);
    ASSERT_TRUE(call("announce", R"({"weight":2.5})"));
    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(future.get(), R"(data: {"event":"scale-reading","payload":{"weight":2.5}})");
}

// Header lines without end are refused once the head passes its limit, and what they took is
// let go: the station neither keeps reading them nor keeps the memory.
TEST_F(IdleConnections, HeaderFloodIsRefusedAndItsMemoryDoesNotStay) {
    start(std::chrono::hours(1));
    platform::memory::give_back_free_memory();
    const auto before = platform::memory::resident_bytes();
    constexpr std::size_t kFlood = std::size_t{64} << 20;
    std::size_t sent = 0;
    {
        support::RawHttpConnection flood(port_);
        ASSERT_TRUE(flood.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        const std::string lines = [] {
            std::string s;
            for (int i = 0; i < 64; ++i) s += "X-Flood: " + std::string(1000, 'a') + "\r\n";
            return s;
        }();
        while (sent < kFlood && flood.send(lines)) sent += lines.size();
    }
    EXPECT_LT(sent, kFlood) << "the server read the whole flood";
    auto res = call("echo", "{}");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto after = platform::memory::resident_bytes();
    EXPECT_LT(after, before + (std::uint64_t{16} << 20))
        << "grew from " << (before >> 20) << " MiB to " << (after >> 20) << " MiB";
}

// Callers that ask for the page's largest module and never read it: every request is dealt with
// at once, and the page's files and calls are answered beside them. The file workers are far
// fewer than the readers, so only workers that never wait for a reader let the page through.
TEST_F(IdleConnections, ReadersThatNeverReadHoldNeitherThePagesFilesNorItsCalls) {
    constexpr std::size_t kModule = std::size_t{6} << 20;
    start(std::chrono::hours(1), page_with_large_module(kModule));
    std::vector<std::unique_ptr<SilentReader>> readers;
    for (int i = 0; i < 64; ++i) {
        readers.push_back(std::make_unique<SilentReader>(port_, "/assets/module.js"));
    }
    ASSERT_TRUE(wait_until(
        [&] {
            return std::all_of(readers.begin(), readers.end(),
                               [](const auto& r) { return r->answered(); });
        },
        60s))
        << "requests of readers that never read were left waiting for a worker";

    httplib::Client page("127.0.0.1", port_);
    page.set_read_timeout(20s);
    auto index = page.Get("/");
    ASSERT_TRUE(index) << httplib::to_string(index.error());
    EXPECT_EQ(index->status, 200);
    auto module = page.Get("/assets/module.js");
    ASSERT_TRUE(module) << httplib::to_string(module.error());
    EXPECT_EQ(module->status, 200);
    EXPECT_EQ(module->body.size(), kModule);
    auto res = call("echo", R"({"n":1})");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->body, R"({"ok":true,"value":{"n":1}})");
}

}  // namespace
}  // namespace idle_connections
