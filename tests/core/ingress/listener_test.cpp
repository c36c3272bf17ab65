/*
 * Runs a listener on loopback and speaks to it in raw bytes, so that malformed, oversized, slow
 * and cut-short requests go out exactly as written. Where one exchange is enough a test uses
 * raw_request; where sending and reading must be separate steps it holds a RawHttpConnection and
 * drives it by hand. Replies are checked down to their wording and to how the connection ended.
 * Some tests also check the listener's counters and log, so a request added to one of those
 * changes the numbers it expects.
 */
#include "core/ingress/request.h"
#include "tests/core/ingress/ingress_fixture.h"
#include "tests/support/raw_http.h"

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

namespace {

using namespace std::chrono_literals;
using support::raw_request;
using support::RawHttpConnection;

class Ingress : public fixture::RunningIngress {};

// A GET of a path of no route whose head, before the blank line, is `size` bytes long.
std::string head_of_size(std::size_t size) {
    // The fixed part is 30 bytes, so `size` must be at least 30: the subtraction below is unsigned
    // and would wrap. A size of 100 gets 70 padding bytes, and 104 bytes go out with the blank
    // line.
    std::string head = "GET /nothing HTTP/1.1\r\nX-Pad: ";
    head += std::string(size - head.size(), 'a');
    return head + "\r\n\r\n";
}

TEST_F(Ingress, HeadOfExactlyTheLimitIsServedOneByteMoreIsRefused) {
    auto served = raw_request(port(), head_of_size(ingress::kHeadLimit));
    // The path has no route, so a 404 shows that the head passed the size check and was parsed.
    EXPECT_EQ(served.status, 404);
    EXPECT_EQ(served.body, "Not Found");
    auto refused = raw_request(port(), head_of_size(ingress::kHeadLimit + 1));
    EXPECT_EQ(refused.status, 431);
    EXPECT_EQ(refused.body, R"({"error":"Request header too large"})");
    EXPECT_TRUE(refused.closed);
    // This head never ends in a blank line, so the 431 has to be decided from the bytes received
    // so far.
    auto endless = raw_request(port(), "GET / HTTP/1.1\r\nX: " + std::string(40000, 'b'));
    EXPECT_EQ(endless.status, 431);
}

TEST_F(Ingress, MalformedAndUnusualHeadsGetTheirReplies) {
    struct Case {
        std::string request;
        int status;
        std::string body;
    } cases[] = {
        {"GET / HTTP/2.0\r\n\r\n", 400, R"({"error":"Malformed request line"})"},
        {"GET / HTTP/1.1 extra\r\n\r\n", 400, R"({"error":"Malformed request line"})"},
        {"GET /\r\n\r\n", 400, R"({"error":"Missing HTTP version"})"},
        {"GET\r\n\r\n", 400, R"({"error":"Missing request path"})"},
        {" \r\n\r\n", 400, R"({"error":"Missing HTTP method"})"},
        {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400, R"({"error":"Malformed request header"})"},
        {"GET / HTTP/1.1\r\nX: \xff\r\n\r\n", 400, R"({"error":"Request headers must be UTF-8"})"},
        {"POST /api/print_job HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\n{}", 400,
         R"({"error":"Duplicate Content-Length"})"},
        {"POST /api/print_job HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400,
         R"({"error":"Invalid Content-Length"})"},
        {"POST /api/print_job HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400,
         R"({"error":"Invalid Content-Length"})"},
        {"POST /api/print_job HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         R"({"error":"Transfer-Encoding is not supported"})"},
        // The declared length counts: "+2" is 2, so the body is the two bytes "[]".
        {"POST /api/print_job HTTP/1.1\r\nContent-Length: +2\r\nTransfer-Encoding: "
         "IDENTITY\r\n\r\n[]",
         400, R"({"error":"Invalid print job format: root must be an object"})"},
        // A blank before the colon is another header name: no body is declared.
        {"POST /api/print_job HTTP/1.1\r\nContent-Length : 2\r\n\r\n{}", 400, ""},
        {"GET /api/sync_db HTTP/1.1\r\n\r\n", 404, "Not Found"},
        {"post /api/print_job HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", 404, "Not Found"},
        {"POST /api/full_sync// HTTP/1.1\r\n\r\n", 404, "Not Found"},
        {"OPTIONS /no/route HTTP/1.1\r\n\r\n", 200, ""},
        {"GET /api/full_sync/ HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nhello",
         200, R"({"barcodes":[],"containers":[],"labels":[],"nomenclature":[],"packs":[]})"},
    };
    for (const Case& c : cases) {
        auto reply = raw_request(port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.request;
        // An empty expected body in a 400 case leaves the wording unchecked, as for the blank
        // before the colon. In the other cases empty means empty: OPTIONS must answer 200 with no
        // body.
        if (!c.body.empty() || c.status != 400) {
            EXPECT_EQ(reply.body, c.body) << c.request;
        }
        // This holds even for the HTTP/1.0 case that asks for keep-alive: one connection carries
        // one request.
        EXPECT_NE(reply.head.find("Connection: close\r\n"), std::string::npos) << c.request;
        EXPECT_TRUE(reply.closed) << c.request;
        bool json = reply.head.find("Content-Type: application/json") != std::string::npos;
        // JSON is expected for the errors with status 400 and for the snapshot, but not for the
        // plain "Not Found" or the empty OPTIONS reply.
        EXPECT_EQ(json, c.status != 404 && !c.request.starts_with("OPTIONS")) << c.request;
    }
    auto options = raw_request(port(), "OPTIONS / HTTP/1.1\r\n\r\n");
    EXPECT_NE(options.head.find("Content-Length: 0"), std::string::npos);
}

TEST_F(Ingress, BrowserRequestsAreRefusedAndNoCorsHeaderIsSent) {
    struct Case {
        std::string header;
        int status;
    } cases[] = {
        {"Origin: http://127.0.0.1:1420\r\n", 403}, {"Origin: null\r\n", 403},
        {"Sec-Fetch-Site: cross-site\r\n", 403},    {"Sec-Fetch-Site: same-origin\r\n", 403},
        {"Sec-Fetch-Site: none\r\n", 200},          {"", 200},
    };
    for (const Case& c : cases) {
        // OPTIONS is otherwise answered 200 even for a path of no route, so its 403 shows that the
        // browser check comes before that answer.
        for (const char* method : {"GET", "OPTIONS"}) {
            // Each non-empty header brings its own line end, so the last "\r\n" forms the blank
            // line; with no header it directly follows the request line.
            auto reply = raw_request(
                port(), std::string(method) + " /api/full_sync HTTP/1.1\r\n" + c.header + "\r\n");
            EXPECT_EQ(reply.status, c.status) << method << " " << c.header;
            if (c.status == 403) {
                EXPECT_EQ(reply.body, R"({"error":"Forbidden"})");
            }
            EXPECT_EQ(reply.head.find("Access-Control"), std::string::npos) << reply.head;
        }
    }
    auto push = raw_request(port(),
                            "POST /api/print_job HTTP/1.1\r\nOrigin: http://evil.example\r\n"
                            "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(push.status, 403);
}

TEST_F(Ingress, OversizedBodiesGet413AndTheReplyArrives) {
    std::string job = R"({"type":"PRINT_JOB","job_id":1,"nomenclature_id":2,"quantity":3})";
    // JSON allows blanks after the root value, so the padding brings the body to exactly the limit
    // and leaves the job valid.
    std::string at_limit = job + std::string(ingress::kPrintJobBodyLimit - job.size(), ' ');
    auto accepted =
        raw_request(port(), "POST /api/print_job HTTP/1.1\r\nContent-Length: " +
                                std::to_string(at_limit.size()) + "\r\n\r\n" + at_limit);
    EXPECT_EQ(accepted.status, 200) << accepted.body;

    std::string over = at_limit + " ";
    // The whole body is sent before the reply is read. Closing a TCP socket with unread input
    // resets the connection, which can destroy a reply already on its way, so the listener has to
    // take the excess body for `reset` to stay false.
    RawHttpConnection drained(port());
    EXPECT_TRUE(drained.send("POST /api/print_job HTTP/1.1\r\nContent-Length: " +
                             std::to_string(over.size()) + "\r\n\r\n" + over));
    auto too_large = drained.read_reply();
    EXPECT_EQ(too_large.status, 413);
    EXPECT_EQ(too_large.body, R"({"error":"Payload too large"})");
    EXPECT_FALSE(too_large.reset);

    // Too large to drain: the reply comes at once, without waiting for any body byte.
    auto start = std::chrono::steady_clock::now();
    // The declared length is one byte over the 67108864 allowed, and no body byte follows; a
    // listener that tried to read the body first would miss the two seconds below.
    auto huge =
        raw_request(port(), "POST /api/full_sync HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n");
    EXPECT_EQ(huge.status, 413);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(Ingress, SlowOrSilentSendersAreCutOffWithinTheDeadlines) {
    RawHttpConnection silent(port());
    // The request line is complete but the blank line never comes, so the listener is left waiting
    // for the rest of the head.
    silent.send("GET /api/full_sync HTTP/1.1\r\n");
    auto cut = silent.read_reply(5s);
    EXPECT_EQ(cut.status, 400);
    EXPECT_EQ(cut.body, R"({"error":"Invalid request"})");

    // A byte every 100 ms keeps each read alive but not the whole head.
    // The reply must come while the sender is still sending, cut off by the deadline rather
    // than waiting for the sender to finish.
    RawHttpConnection trickle(port());
    // The head is 97 bytes, so at one byte per 100 ms it takes more than nine seconds to send, and
    // even then it lacks its blank line.
    std::string head = "GET /api/full_sync HTTP/1.1\r\nX-Slow: " + std::string(60, 'x');
    std::atomic<std::size_t> head_sent = 0;
    // The thread uses `trickle`, `head` and `head_sent` by reference. It is declared after them,
    // so it is destroyed, and thereby joined, before they are.
    std::jthread sender([&](std::stop_token stop) {
        for (char c : head) {
            if (stop.stop_requested() || !trickle.send(std::string_view(&c, 1))) return;
            head_sent.fetch_add(1);
            std::this_thread::sleep_for(100ms);
        }
    });
    auto trickled = trickle.read_reply(30s);
    EXPECT_EQ(trickled.status, 400);
    // Bytes still unsent when the reply was read show that the deadline ended the wait, not the
    // end of the sending.
    EXPECT_LT(head_sent.load(), head.size());
    sender.request_stop();

    // The same for a body: its deadline is the request time-out plus its length at the
    // minimum rate.
    RawHttpConnection slow_body(port());
    // The head arrives complete at once, so only the body's deadline can cut this request off. The
    // 80 bytes would take about eight seconds.
    slow_body.send("POST /api/print_job HTTP/1.1\r\nContent-Length: 80\r\n\r\n");
    std::atomic<int> body_sent = 0;
    std::jthread body_sender([&](std::stop_token stop) {
        for (int i = 0; i < 80 && !stop.stop_requested(); ++i) {
            if (!slow_body.send(" ")) return;
            body_sent.fetch_add(1);
            std::this_thread::sleep_for(100ms);
        }
    });
    auto slow = slow_body.read_reply(30s);
    EXPECT_EQ(slow.status, 400);
    EXPECT_EQ(slow.body, R"({"error":"Invalid request"})");
    EXPECT_LT(body_sent.load(), 80);
    body_sender.request_stop();

    // The listener still serves after three cut-off senders, and this request adds no warning to
    // the three counted next.
    EXPECT_EQ(raw_request(port(), "OPTIONS / HTTP/1.1\r\n\r\n").status, 200);
    auto warnings = log_lines("WARN");
    // One warning for each cut-off connection: silent, trickled head, slow body. The check is
    // fatal because the next line indexes the list.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(warnings[0].starts_with("sync ingress read failed: ")) << warnings[0];
}

TEST_F(Ingress, ClosedConnectionsAndCountersAreReported) {
    {
        RawHttpConnection empty(port());
        // Only the sending side is closed: the listener sees the end of input, while the reply can
        // still come back.
        empty.shutdown_write();
        auto reply = empty.read_reply();
        EXPECT_EQ(reply.body, R"({"error":"Connection closed before request headers"})");
    }
    {
        RawHttpConnection short_body(port());
        // Two of the ten declared bytes are sent before the end of input.
        short_body.send("POST /api/print_job HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}");
        short_body.shutdown_write();
        EXPECT_EQ(short_body.read_reply().body,
                  R"({"error":"Connection closed before request body"})");
    }
    raw_request(port(), "OPTIONS / HTTP/1.1\r\n\r\n");
    auto summary = ingress::ingress_summary(*state_);
    // The three connections are the two cut short above and the OPTIONS request. A rejected
    // request also counts as completed, hence 3, 3 and 2.
    EXPECT_EQ(summary.accepted_requests, 3u);
    EXPECT_EQ(summary.completed_requests, 3u);
    EXPECT_EQ(summary.rejected_requests, 2u);
    EXPECT_TRUE(summary.worker_running);
    EXPECT_EQ(summary.bind_address, "127.0.0.1:" + std::to_string(port()));
    EXPECT_EQ(summary.sync_body_limit, 67108864u);
    EXPECT_EQ(summary.print_job_body_limit, 1048576u);
}

TEST_F(Ingress, StopsPromptlyAndRebindsTheSamePortAtOnce) {
    std::uint16_t first_port = port();
    EXPECT_EQ(raw_request(first_port, "OPTIONS / HTTP/1.1\r\n\r\n").status, 200);
    auto t0 = std::chrono::steady_clock::now();
    ingress::wake_listener(*state_);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    // Read straight after the call without polling, so wake_listener may return only once the
    // worker has stopped.
    EXPECT_FALSE(ingress::ingress_summary(*state_).worker_running);
    EXPECT_EQ(log_lines("INFO").back(), "sync ingress stopped");

    // The connection just served lingers in TIME_WAIT; the listener binds regardless.
    auto config = fixture::short_waits();
    config.port = first_port;
    start(config);
    EXPECT_EQ(port(), first_port);
    EXPECT_EQ(raw_request(first_port, "OPTIONS / HTTP/1.1\r\n\r\n").status, 200);
}

}  // namespace
