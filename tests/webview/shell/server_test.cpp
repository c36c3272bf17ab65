#include "webview/shell/server.h"

#include "tests/support/raw_http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Ends in a lowercase letter on purpose: the refusal test sends the same text with a capital F, so
// the comparison must be case-sensitive.
constexpr const char* kToken = "0123456789abcdef";

// Member order matters. Destruction runs backwards, so loop_thread_ is joined first, while the
// server, app and loop it uses still exist. That join returns only if the loop was told to quit
// beforehand, which TearDown does.
class Shell : public testing::Test {
  protected:
    void SetUp() override {
        // Added without a thread choice, so it runs on the loop. It notes its thread before the
        // reply goes out, so a test may read command_thread_ once call() has returned.
        app_.commands().add("echo", [this](const json& args) -> common::Result<json> {
            command_thread_ = std::this_thread::get_id();
            return args;
        });
        app_.commands().add("fail", [](const json&) -> common::Result<json> {
            return common::fail("printer is offline");
        });
        app_.commands().add(
            "announce",
            [this](const json& args) -> common::Result<json> {
                app_.emit("scale-reading", args);
                return nullptr;
            },
            shell::CommandThread::worker);
        // The id is stored before run(), so it is set before the loop can run a command.
        loop_thread_ = std::jthread([this] {
            loop_thread_id_ = std::this_thread::get_id();
            loop_.run();
        });
        // The options ask for port 0, so the system picks a free one and start() returns the
        // number the clients must use.
        auto port = server_.start();
        ASSERT_TRUE(port) << port.error().text;
        port_ = *port;
    }
    // Also runs after tests that have already quit the loop or stopped the server, so both calls
    // must bear being repeated.
    void TearDown() override {
        loop_.quit(0);
        server_.stop();
    }

    // Each call opens its own connection. Headers passed in replace the default ones whole, so a
    // test that adds an Origin must give the token again.
    httplib::Result call(const std::string& command, const std::string& body,
                         httplib::Headers headers = {{"X-Morvenkast-Token", kToken}}) {
        httplib::Client client("127.0.0.1", port_);
        return client.Post("/ipc/" + command, headers, body, "application/json");
    }

    shell::QueueLoop loop_;
    shell::App app_{loop_};
    shell::IpcServer server_{app_, {0, kToken, shell::placeholder_assets()}};
    std::jthread loop_thread_;
    std::thread::id loop_thread_id_, command_thread_;
    int port_ = 0;
};

TEST_F(Shell, CommandsAnswerInTheReplyEnvelope) {
    struct Case {
        std::string command, body;
        int status;
        std::string reply;
    };
    // Replies are compared as exact text, and JSON objects print their keys sorted: b before a
    // goes in, a before b comes out. Column 8 is the opening quote of the second "a" in
    // {"a":1,"a":2}. The bytes 91, 49, 93 are the characters of [1]. The path is decoded before
    // the lookup, so echo%20 looks for "echo" with a trailing space, hence the two spaces in its
    // error.
    const Case cases[] = {
        {"echo", R"({"b":[1,2.5],"a":"й"})", 200, R"({"ok":true,"value":{"a":"й","b":[1,2.5]}})"},
        {"echo", "", 200, R"({"ok":true,"value":{}})"},
        {"fail", "{}", 200, R"({"error":"printer is offline","ok":false})"},
        {"desktop_missing", "{}", 200,
         R"({"error":"Command desktop_missing not found","ok":false})"},
        // A refused body reaches the command as the reader's text, any other non-object as
        // bytes; the command decides what to answer.
        {"echo", R"({"a":1,"a":2})", 200,
         R"({"ok":true,"value":"duplicate key \"a\" at line 1 column 8"})"},
        {"echo", "[1]", 200, R"({"ok":true,"value":{"bytes":[91,49,93],"subtype":null}})"},
        {"echo%20", "{}", 200, R"({"error":"Command echo  not found","ok":false})"},
    };
    for (const auto& c : cases) {
        auto res = call(c.command, c.body);
        ASSERT_TRUE(res) << c.command;
        // A failed or unknown command still answers 200; only the envelope's "ok" tells the
        // failure.
        EXPECT_EQ(res->status, c.status) << c.body;
        if (!c.reply.empty()) {
            EXPECT_EQ(res->body, c.reply) << c.body;
        }
    }
}

TEST_F(Shell, MainThreadCommandsRunOnTheLoop) {
    ASSERT_TRUE(call("echo", "{}"));
    EXPECT_EQ(command_thread_, loop_thread_id_);
}

TEST_F(Shell, RefusesCallsWithoutTokenOrFromForeignOrigin) {
    const std::string own = "http://127.0.0.1:" + std::to_string(port_);
    const httplib::Headers refused[] = {
        {},
        {{"X-Morvenkast-Token", "0123456789abcdeF"}},
        {{"X-Morvenkast-Token", kToken}, {"Origin", "http://localhost:" + std::to_string(port_)}},
        {{"X-Morvenkast-Token", kToken}, {"Origin", "null"}},
    };
    for (const auto& headers : refused) {
        auto res = call("echo", "{}", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
    }
    EXPECT_EQ(command_thread_, std::thread::id{});  // nothing ran
    // The same token with the server's own origin passes, so an Origin header is not refused
    // merely for being there.
    auto allowed = call("echo", "{}", {{"X-Morvenkast-Token", kToken}, {"Origin", own}});
    EXPECT_EQ(allowed->status, 200);

    httplib::Client client("127.0.0.1", port_);
    // The stream takes its token in the query, since a browser's EventSource cannot set headers.
    EXPECT_EQ(client.Get("/ipc/events?token=wrong")->status, 403);
    EXPECT_EQ(
        client.Get(std::string("/ipc/events?token=") + kToken, {{"Origin", "http://evil.example"}})
            ->status,
        403);
}

TEST_F(Shell, EventsReachTheStream) {
    std::promise<std::string> received;
    std::jthread reader([&] {
        httplib::Client client("127.0.0.1", port_);
        std::string buffer;
        // Data may arrive in pieces, so it is gathered until a "data: " line and the blank line
        // ending it are both there. Returning false then ends the request, which lets the reader
        // thread finish.
        client.Get(std::string("/ipc/events?token=") + kToken, [&](const char* data, size_t size) {
            buffer.append(data, size);
            auto at = buffer.find("data: ");
            auto end = buffer.find("\n\n", at);
            if (at == std::string::npos || end == std::string::npos) return true;
            received.set_value(buffer.substr(at, end - at));
            return false;
        });
    });
    // Waits up to 30 s (3000 steps of 10 ms) for the reader to subscribe, so that the event has
    // somebody to go to.
    for (int i = 0; i < 3000 && app_.events().subscriber_count() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(app_.events().subscriber_count(), 1u);
    ASSERT_TRUE(call("announce", R"({"weight":1.25,"stable":true})"));
    // The value may already have been set by now; the promise keeps it for the future.
    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(future.get(),
              R"(data: {"event":"scale-reading","payload":{"stable":true,"weight":1.25}})");
}

TEST_F(Shell, StopEndsEventStreamsWithTheirLastChunkAndClosesIdleConnections) {
    // An hour of keep-alive: stop() can only return because it ends the idle connection
    // itself instead of waiting for the keep-alive to run out.
    shell::IpcServer server{app_, {0, kToken, shell::placeholder_assets(), std::chrono::hours(1)}};
    auto port = server.start();
    ASSERT_TRUE(port) << port.error().text;
    std::atomic<bool> answered = false;
    app_.commands().add(
        "mark",
        [&](const json&) -> common::Result<json> {
            answered = true;
            return nullptr;
        },
        shell::CommandThread::worker);

    support::RawHttpConnection idle(static_cast<std::uint16_t>(*port));
    support::RawHttpConnection stream(static_cast<std::uint16_t>(*port));
    // The length of 2 matches the body {}. HTTP/1.1 without "Connection: close" leaves the
    // connection open after the reply, which makes it the idle one.
    ASSERT_TRUE(idle.send(std::string("POST /ipc/mark HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                      "X-Morvenkast-Token: ") +
                          kToken + "\r\nContent-Length: 2\r\n\r\n{}"));
    ASSERT_TRUE(stream.send(std::string("GET /ipc/events?token=") + kToken +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // Once the command ran its reply goes out whatever stop does; the stream is open once
    // it has subscribed.
    for (int i = 0; i < 1000 && !(answered && app_.events().subscriber_count() == 1); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(answered);
    ASSERT_EQ(app_.events().subscriber_count(), 1u);

    // Both replies are read on their own threads, so the test thread is free to call stop() while
    // the connections are still open.
    auto idle_reply = std::async(std::launch::async, [&] { return idle.read_reply(1h); });
    auto stream_reply = std::async(std::launch::async, [&] { return stream.read_reply(1h); });
    server.stop();
    const auto kept = idle_reply.get();
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, R"({"ok":true,"value":null})");
    EXPECT_TRUE(kept.closed);
    // The raw body keeps its chunk framing, so the end of the stream can be told from a connection
    // that was merely cut.
    const auto events = stream_reply.get();
    EXPECT_EQ(events.status, 200);
    EXPECT_TRUE(events.closed);
    EXPECT_FALSE(events.reset);
    // The zero-length chunk: the server ended the stream, the connection did not just drop.
    EXPECT_TRUE(events.body.ends_with("\r\n0\r\n\r\n")) << events.body;
}

TEST_F(Shell, ServesThePageUnderItsSecurityPolicy) {
    httplib::Client client("127.0.0.1", port_);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"),
              std::string::npos);
    EXPECT_EQ(client.Get("/assets/missing.js")->status, 404);
}

// Every caller is on this machine: what it is sent goes as it stands, whatever encodings it
// accepts (Brotli took the page's largest module seconds, which its first label waited for).
TEST_F(Shell, RepliesLeaveUncompressedWhateverTheCallerAccepts) {
    httplib::Client client("127.0.0.1", port_);
    // Without this the client would unpack a compressed body itself and the comparison would not
    // see the bytes as sent.
    client.set_decompress(false);
    const auto plain = client.Get("/", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    for (const char* accepted : {"gzip, deflate, br, zstd", "br", "gzip"}) {
        SCOPED_TRACE(accepted);
        auto page = client.Get("/", {{"Accept-Encoding", accepted}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->get_header_value("Content-Encoding"), "");
        EXPECT_EQ(page->body, plain->body);
        // 4096 equal letters shrink greatly under any of these encodings, so a compressed reply
        // could not match.
        const std::string body = R"({"text":")" + std::string(4096, 'a') + R"("})";
        auto reply = client.Post("/ipc/echo",
                                 {{"X-Morvenkast-Token", kToken}, {"Accept-Encoding", accepted}},
                                 body, "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->get_header_value("Content-Encoding"), "");
        EXPECT_EQ(reply->body, R"({"ok":true,"value":)" + body + "}");
    }
}

TEST_F(Shell, MainThreadCommandAfterLoopEndedAnswersShuttingDown) {
    loop_.quit(0);
    // Joining makes sure the loop has returned before the call is made; after quit() alone the
    // command might still find it running.
    loop_thread_.join();
    auto res = call("echo", "{}");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"error":"shell is shutting down","ok":false})");
}

// A second station of the same user on the port (started twice, or given a port another one
// took) is refused naming the port, instead of sharing it and answering some of the page's
// calls from its own data; the first one keeps answering. Once the first has stopped, the port
// can be bound again at once, its last connections still closing.
TEST_F(Shell, ASecondServerOnThePortIsRefusedNamingItAndTheFirstKeepsIt) {
    // Asks for the port the fixture's server already holds, instead of 0.
    shell::IpcServer second{app_, {port_, kToken, shell::placeholder_assets()}};
    auto refused = second.start();
    ASSERT_FALSE(refused) << "the second server listens on " << *refused;
    EXPECT_EQ(refused.error().text, "failed to listen on 127.0.0.1:" + std::to_string(port_));
    auto res = call("echo", "{}");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    server_.stop();
    shell::IpcServer again{app_, {port_, kToken, shell::placeholder_assets()}};
    auto bound = again.start();
    ASSERT_TRUE(bound) << bound.error().text;
    EXPECT_EQ(*bound, port_);
    // call() still goes to port_, which the new server now answers.
    EXPECT_EQ(call("echo", "{}")->status, 200);
    again.stop();
}

}  // namespace
