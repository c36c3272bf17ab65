#include "core/printer/durable/job_state.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/payloads.h"
#include "core/printer/status/query.h"
#include "core/printer/submission.h"
#include "core/printer/tcp/tcp_transport.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace printer;
using namespace printer_test;
using namespace std::chrono_literals;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 60s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return pred();
}

// More than the kernel buffers hold between the station and a stalled printer, so its
// delivery stays in progress until the printer reads again.
const std::string kBlockingJob(8 * 1024 * 1024, 'B');

class DeliveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = wal_database(dir.path());
        start();
    }
    void start(std::chrono::milliseconds fail_fast_hold = kBreaker) {
        state.reset();
        auto s = init_transport_state(db, fail_fast_hold);
        ASSERT_TRUE(s) << s.error().text;
        state = *s;
    }
    PrintOutcome print(const json::Json& j, std::string_view payload) {
        return submit_raw(*state, sink, config(j), bytes(payload));
    }
    std::vector<std::string> durable_states(const std::string& job_id) {
        std::vector<std::string> out;
        for (const auto& e : sink->events())
            if (e.name == "printer-durable-job-update" && (*e.payload)["jobId"] == job_id)
                out.push_back((*e.payload)["state"]);
        return out;
    }
    std::string state_of(const std::string& id) {
        return query_text(db,
                          "SELECT state FROM printer_delivery_jobs WHERE job_id = '" + id + "'");
    }
    std::string only_job_in(const char* st) {
        auto jobs = durable::list_jobs(state->store(), st, std::nullopt);
        return jobs && jobs->size() == 1 ? (*jobs)[0].job_id : std::string();
    }

    // The worker busy with a job that the stalled printer does not take, and `payload` queued
    // behind it; the test releases the printer with stall(false).
    struct HeldJobs {
        std::future<PrintOutcome> busy, queued;
    };
    HeldJobs queue_behind_stalled_job(std::string payload) {
        printer.stall(true);
        HeldJobs held;
        held.busy = std::async(std::launch::async,
                               [this] { return print(tcp_json(printer.port()), kBlockingJob); });
        EXPECT_TRUE(eventually([&] { return transport_summary(*state).active_now == 1u; }));
        held.queued = std::async(std::launch::async, [this, payload] {
            return print(tcp_json(printer.port()), payload);
        });
        EXPECT_TRUE(eventually([&] { return transport_summary(*state).queued_now == 1u; }));
        return held;
    }

    support::TempDir dir;
    std::filesystem::path db;
    support::LoopbackPrinter printer{16 * 1024};
    std::shared_ptr<common::RecordingEventSink> sink =
        std::make_shared<common::RecordingEventSink>();
    SharedTransportState state;
};

TEST_F(DeliveryTest, Submit_DeliversBytesStoresReceiptAndReportsEveryStep) {
    auto receipt = print(tcp_json(printer.port()), "^XA^FDpack 1^FS^XZ");
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_TRUE(printer.wait_for_print_data(18, 60s));
    EXPECT_EQ(printer.print_data(), "^XA^FDpack 1^FS^XZ");
    EXPECT_EQ(receipt->bytes, 18u);
    EXPECT_EQ(receipt->attempts, 1);
    EXPECT_EQ(receipt->delivery_state, "transport-accepted");
    EXPECT_EQ(receipt->confirmation_mode, "transport-write");
    EXPECT_EQ(receipt->physical_key, "tcp:127.0.0.1:" + std::to_string(printer.port()));
    ASSERT_TRUE(receipt->durable_job_id);
    EXPECT_EQ(receipt->durable_state, "accepted");
    const auto id = *receipt->durable_job_id;
    EXPECT_EQ(state_of(id), "accepted");
    EXPECT_EQ(durable_states(id), (std::vector<std::string>{"queued", "sending", "accepted"}));

    auto stored = PrintReceipt::deserialize(query_text(
        db, "SELECT receipt_json FROM printer_delivery_jobs WHERE job_id = '" + id + "'"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *receipt);
    const auto logs = sink->logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().level, "INFO");
    EXPECT_TRUE(
        logs.back().message.starts_with("Backend raw printer sent: id=p1 key=tcp:127.0.0.1:"))
        << logs.back().message;
    const auto summary = transport_summary(*state);
    EXPECT_EQ(summary.completed_jobs, 1u);
    EXPECT_EQ(summary.tcp_jobs, 1u);
    EXPECT_EQ(summary.bytes_sent, 18u);
    EXPECT_EQ(summary.worker_count, 1u);
}

TEST_F(DeliveryTest, Idempotency_SameKeyTwicePrintsOnceAndConflictsAreRefused) {
    auto j = tcp_json(printer.port());
    j["name"] = "Pack";
    j["jobIdempotencyKey"] = "pack-42";
    auto first = print(j, "LABEL-42");
    ASSERT_TRUE(first) << first.error().text;
    auto second = print(j, "LABEL-42");
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_TRUE(second->deduplicated);
    EXPECT_EQ(second->durable_job_id, first->durable_job_id);
    EXPECT_EQ(print(j, "LABEL-43").error().text, "idempotency key conflict for printer Pack");

    // After a restart only the durable table remembers.
    start();
    auto conflict = print(j, "LABEL-43");
    ASSERT_FALSE(conflict);
    EXPECT_TRUE(conflict.error().has_prefix("DURABLE_IDEMPOTENCY_CONFLICT:"))
        << conflict.error().text;
    auto third = print(j, "LABEL-42");
    ASSERT_TRUE(third) << third.error().text;
    EXPECT_TRUE(third->deduplicated);
    EXPECT_EQ(third->durable_job_id, first->durable_job_id);

    ASSERT_TRUE(printer.wait_for_print_data(8, 60s));
    EXPECT_EQ(printer.print_data(), "LABEL-42");
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs"), "1");
    EXPECT_EQ(transport_summary(*state).deduplicated_jobs, 1u);
}

TEST_F(DeliveryTest, Idempotency_ConcurrentRepeatWaitsForTheFirstAttempt) {
    auto j = tcp_json(printer.port());
    j["jobIdempotencyKey"] = "box-7";
    printer.stall(true);
    const std::string payload = kBlockingJob;
    auto a = std::async(std::launch::async, [&] { return print(j, payload); });
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).active_now == 1u; }));
    auto b = std::async(std::launch::async, [&] { return print(j, payload); });
    std::this_thread::sleep_for(30ms);
    printer.stall(false);
    auto ra = a.get();
    auto rb = b.get();
    ASSERT_TRUE(ra && rb) << (ra ? "" : ra.error().text) << (rb ? "" : rb.error().text);
    EXPECT_FALSE(ra->deduplicated);
    EXPECT_TRUE(rb->deduplicated);
    EXPECT_EQ(ra->durable_job_id, rb->durable_job_id);
    ASSERT_TRUE(printer.wait_for_print_data(payload.size(), 60s));
    EXPECT_EQ(printer.print_data().size(), payload.size());
}

TEST_F(DeliveryTest, Tcp_StreamBoundaryReusesOneConnectionAndEofOpensOnePerJob) {
    auto stream = tcp_json(printer.port());
    stream["tcpJobBoundary"] = "stream";
    auto r1 = print(stream, "one");
    auto r2 = print(stream, "two");
    ASSERT_TRUE(r1 && r2);
    EXPECT_FALSE(r1->reused_connection);
    EXPECT_TRUE(r2->reused_connection);
    EXPECT_EQ(r2->attempts, 1);
    ASSERT_TRUE(printer.wait_for_print_data(6, 60s));
    EXPECT_EQ(printer.job_connections(), (std::vector<std::string>{"onetwo"}));

    support::LoopbackPrinter local;  // 127.0.0.1 without a boundary: one job per connection
    ASSERT_TRUE(print(tcp_json(local.port(), "p2"), "A"));
    ASSERT_TRUE(print(tcp_json(local.port(), "p2"), "B"));
    ASSERT_TRUE(local.wait_for_print_data(2, 60s));
    EXPECT_EQ(local.job_connections(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DeliveryTest, Tcp_KeptConnectionClosedByPrinterIsReopenedBeforeSending) {
    auto stream = tcp_json(printer.port());
    stream["tcpJobBoundary"] = "stream";
    ASSERT_TRUE(print(stream, "first"));
    ASSERT_TRUE(printer.wait_for_print_data(5, 60s));
    printer.close_connections();
    auto second = print(stream, "second");
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_FALSE(second->reused_connection);
    ASSERT_TRUE(printer.wait_for_print_data(11, 60s));
    EXPECT_EQ(printer.job_connections(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(transport_summary(*state).reconnects, 1u);
}

TEST_F(DeliveryTest, Tcp_PrinterThatAnswersAndClosesGetsEveryJobOnAFreshConnection) {
    // Many printers answer a job with an ACK or status byte and then drop the connection; the
    // unread byte must not make the dead connection look alive.
    auto stream = tcp_json(printer.port());
    stream["tcpJobBoundary"] = "stream";
    printer.reply_and_close_after(5, "\x06");
    for (int n = 1; n <= 3; ++n) {
        const std::string job = "job-" + std::to_string(n);
        auto receipt = print(stream, job);
        ASSERT_TRUE(receipt) << receipt.error().text;
        EXPECT_FALSE(receipt->reused_connection) << job;
        EXPECT_EQ(receipt->durable_state, "accepted");
        // The first connection closed was the one that asked whether it answers its status.
        ASSERT_TRUE(printer.wait_for_closed(n + 1, 60s)) << job;
    }
    EXPECT_EQ(printer.job_connections(), (std::vector<std::string>{"job-1", "job-2", "job-3"}));
    EXPECT_EQ(transport_summary(*state).reconnects, 2u);
}

// Not one byte of either label left the station: both jobs failed with their cause, neither
// is "uncertain", so the operator may print them again without fear of a second label.
TEST_F(DeliveryTest, Tcp_RefusedPrinterFailsTheJobAndTheNextOneFailsFast) {
    start(1h);  // the hold cannot run out between the two sends, however slow the machine
    printer.refuse();
    auto failed = print(tcp_json(printer.port()), "X");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().has_prefix(
        "TCP printer connect 127.0.0.1:" + std::to_string(printer.port()) + ": "))
        << failed.error().text;
    EXPECT_FALSE(failed.error().uncertain);
    EXPECT_EQ(transport_summary(*state).reconnects, 1u);  // a refusal is retried once
    const auto id = only_job_in("failed");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(durable_states(id), (std::vector<std::string>{"queued", "sending", "failed"}));
    EXPECT_EQ(
        query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE job_id = '" + id + "'"),
        failed.error().text);

    auto fast = print(tcp_json(printer.port()), "Y");
    ASSERT_FALSE(fast);
    EXPECT_TRUE(fast.error().has_prefix("printer \"p1\" unreachable (failing fast for "))
        << fast.error().text;
    EXPECT_FALSE(fast.error().uncertain);
    EXPECT_EQ(only_job_in("uncertain"), "");
    EXPECT_EQ(query_text(db, "SELECT group_concat(state) FROM printer_delivery_jobs"),
              "failed,failed");
    const auto events = sink->events();
    const auto& last_status = *std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
        return e.name == "printer-status-update";
    });
    EXPECT_EQ(*last_status.payload, (nlohmann::json{{"id", "p1"}, {"status", "error"}}));
    EXPECT_EQ(sink->logs().back().level, "WARN");
}

TEST_F(DeliveryTest, Tcp_NoFailFastHoldTriesThePrinterAgainAtOnce) {
    start(0ms);
    printer.refuse();
    const std::string connect_error =
        "TCP printer connect 127.0.0.1:" + std::to_string(printer.port());
    for (const char* payload : {"X", "Y"}) {
        auto failed = print(tcp_json(printer.port()), payload);
        ASSERT_FALSE(failed);
        EXPECT_TRUE(failed.error().has_prefix(connect_error)) << failed.error().text;
    }
    EXPECT_EQ(transport_summary(*state).reconnects, 2u);
}

TEST_F(DeliveryTest, Tcp_PrinterDroppingMidJobGivesUncertainDeliveryAndNoReplay) {
    printer.close_after(1000);
    const std::string payload(kMaxJobBytes, 'L');
    auto failed = print(tcp_json(printer.port()), payload);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().uncertain);
    EXPECT_TRUE(failed.error().has_prefix("DELIVERY_UNCERTAIN: TCP printer write: "))
        << failed.error().text;
    EXPECT_TRUE(failed.error().text.ends_with("phase=write); automatic replay suppressed"));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printer.received().size(), 1000u);
    EXPECT_FALSE(only_job_in("uncertain").empty());
}

// Bytes the kernel took are not a label the printer took: a printer that never reads (its
// window full after about 1 KB) or reads one byte and closes leaves the job uncertain, under
// either job boundary. A printer whose TCP acknowledged every byte has the job, whether it then
// closes or keeps the connection without a word.
TEST_F(DeliveryTest, Tcp_JobIsAcceptedOnlyOnceThePrinterAcknowledgedEveryByte) {
    const std::string label(4800, 'L');
    const std::string stalled = "the printer acknowledged ";
    const std::string dropped = "the printer closed the connection after acknowledging ";
    using Printer = support::LoopbackPrinter;
    struct Case {
        const char* boundary;
        void (*mode)(Printer&);
        std::string cause;  // empty: accepted
        std::string received;
    };
    const std::vector<Case> cases = {
        {"eof", [](Printer& p) { p.never_read(); }, stalled, ""},
        {"stream", [](Printer& p) { p.never_read(); }, stalled, ""},
        {"eof", [](Printer& p) { p.read_one_byte_and_close(); }, dropped, "L"},
        {"stream", [](Printer& p) { p.read_one_byte_and_close(); }, dropped, "L"},
        {"eof", [](Printer&) {}, "", label},     // reads to the end and closes
        {"stream", [](Printer&) {}, "", label},  // reads and keeps the connection
        // Its TCP took every byte into a large buffer; it neither reads nor closes.
        {"eof", [](Printer& p) { p.stall(true); }, "", ""},
    };
    for (const auto& c : cases) {
        Printer peer;
        c.mode(peer);
        auto j = tcp_json(peer.port(), "p2");
        j["tcpJobBoundary"] = c.boundary;
        auto outcome = print(j, label);
        const std::string what = std::string(c.boundary) + " " + (c.cause.empty() ? "ok" : c.cause);
        const std::string stored =
            query_text(db, "SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1");
        if (c.cause.empty()) {
            EXPECT_TRUE(outcome) << what << ": " << (outcome ? "" : outcome.error().text);
            EXPECT_EQ(stored, "accepted") << what;
            EXPECT_TRUE(peer.wait_for_print_data(c.received.size(), 60s)) << what;
        } else {
            EXPECT_EQ(stored, "uncertain") << what;
            if (outcome) {
                ADD_FAILURE() << what << ": accepted";
                continue;
            }
            EXPECT_TRUE(outcome.error().uncertain) << what;
            const std::string& text = outcome.error().text;
            const std::string head = "DELIVERY_UNCERTAIN: TCP printer write: " + c.cause;
            if (!text.starts_with(head)) {
                ADD_FAILURE() << what << ": " << text;
                continue;
            }
            EXPECT_LT(std::stoul(text.substr(head.size())), label.size()) << text;
            EXPECT_NE(text.find(" of 4800 bytes"), std::string::npos) << text;
            EXPECT_TRUE(
                text.ends_with("(4800 bytes written, phase=flush); automatic replay suppressed"))
                << text;
        }
        EXPECT_EQ(peer.print_data(), c.received) << what;
    }
}

// A printer whose status poll is answered is asked on the label's own connection right behind
// the label; only its answer, given once it has read everything before the query, makes the
// label accepted. A printer that never answers its status, or speaks a language without a
// status query, has the label once its TCP acknowledged every byte, as before, unless it resets
// the connection: its stack resets when its program closes with the label unread.
TEST_F(DeliveryTest, Tcp_APrinterThatAnswersItsStatusHasTheLabelOnlyOnceItAnswersBehindIt) {
    const std::string label(4793, 'L');  // fits a printer's default receive window
    const std::string half(label.size() / 2, 'L');
    const std::string ready = support::kZplReadyStatus;
    const std::string tspl_ready(1, '\0');
    using Printer = support::LoopbackPrinter;
    using Mode = std::function<void(Printer&)>;
    const Mode reads_all = [](Printer&) {};
    const Mode never_reads = [](Printer& p) { p.never_read(false); };
    const Mode reads_half = [&](Printer& p) { p.stall_after(half.size()); };
    const Mode pauses = [&](Printer& p) { p.pause_after(half.size(), 5s); };
    const Mode resets = [&](Printer& p) { p.close_after(p.received().size() + label.size()); };
    struct Case {
        const char* what;
        const char* protocol;
        const char* boundary;
        std::string status;  // the printer's answer to a status query; empty: none
        Mode mode;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"answers ~HS", "zpl", "eof", ready, reads_all, true},
        {"answers ~HS on a kept connection", "zpl", "stream", ready, reads_all, true},
        {"answers ESC ! ?", "tspl", "stream", tspl_ready, reads_all, true},
        {"answers, never reads", "zpl", "eof", ready, never_reads, false},
        {"answers, never reads on a kept connection", "zpl", "stream", ready, never_reads, false},
        {"answers, reads half and stalls", "zpl", "stream", ready, reads_half, false},
        {"answers, pauses 5 s mid-label", "zpl", "eof", ready, pauses, false},
        {"answers, reads all then resets", "zpl", "eof", ready, resets, false},
        {"never answers, never reads", "zpl", "eof", "", never_reads, true},
        {"never answers, reads all then resets", "zpl", "eof", "", resets, false},
        {"no status query in EPL, never reads", "epl", "stream", ready, never_reads, true},
    };
    for (const auto& c : cases) {
        start();
        Printer peer;
        if (!c.status.empty()) peer.answer_status(c.status);
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = c.protocol;
        j["tcpJobBoundary"] = c.boundary;
        // The status poll, as the station's header chip asks it, on a connection of its own.
        auto polled = query_status_for_config_json(*state, j);
        ASSERT_TRUE(polled) << c.what << ": " << polled.error().text;
        c.mode(peer);
        auto outcome = print(j, label);
        const std::string stored =
            query_text(db, "SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1");
        if (c.accepted) {
            EXPECT_TRUE(outcome) << c.what << ": " << (outcome ? "" : outcome.error().text);
            EXPECT_EQ(stored, "accepted") << c.what;
            continue;
        }
        ASSERT_FALSE(outcome) << c.what << ": accepted";
        EXPECT_TRUE(outcome.error().uncertain) << c.what << ": " << outcome.error().text;
        EXPECT_EQ(stored, "uncertain") << c.what;
        EXPECT_TRUE(outcome.error().has_prefix("DELIVERY_UNCERTAIN: TCP printer write: "))
            << c.what << ": " << outcome.error().text;
    }
}

// The three "~HS" lines of a ZPL printer with the paper-out (line 1, field 2), paused (line 1,
// field 3) or head-open (line 2, field 3) flag set, as a real printer sends them.
std::string host_status(int paper_out, int paused, int head_open) {
    const auto flag = [](int on) { return std::string(on ? "1" : "0"); };
    return "\x02"
           "030," +
           flag(paper_out) + "," + flag(paused) +
           ",0245,000,0,0,0,000,0,0,0\x03\r\n"
           "\x02"
           "000,0," +
           flag(head_open) +
           ",0,0,2,4,0,00000000,1,000\x03\r\n"
           "\x02"
           "1234,0\x03\r\n";
}

// A printer known to answer its status (its status poll was answered as a ready printer's) is
// asked behind each label; only a whole, well-formed answer of a printer that can print, read
// after the query went out, makes the label accepted. A stopped printer holds the label
// (uncertain, with what stops it); any other answer, or none, leaves it uncertain. The next
// label never takes what was left of an earlier answer for its own.
TEST_F(DeliveryTest, Tcp_OnlyAWholeReadyAnswerBehindTheLabelAcceptsIt) {
    const std::string ready = support::kZplReadyStatus;
    const std::string label(64 * 1024, 'L');  // more than the printer's window: it must read
    using Printer = support::LoopbackPrinter;
    using Hold = PrinterHold;
    struct Case {
        const char* what;
        const char* protocol;
        const char* boundary;
        std::function<void(Printer&)> behind;  // how it answers the query behind the label
        bool accepted;
        Hold hold = Hold::none;
    };
    auto answers = [](std::string a) { return [a](Printer& p) { p.answer_status(a); }; };
    const std::vector<Case> cases = {
        {"ready", "zpl", "eof", answers(ready), true},
        {"ready on a kept connection", "zpl", "stream", answers(ready), true},
        {"paused", "zpl", "eof", answers(host_status(0, 1, 0)), false, Hold::paused},
        {"paper out", "zpl", "stream", answers(host_status(1, 0, 0)), false, Hold::paper_out},
        {"head open", "zpl", "eof", answers(host_status(0, 0, 1)), false, Hold::head_open},
        {"garbage", "zpl", "eof", answers("garbage\r\n"), false},
        {"a single STX", "zpl", "eof", answers("\x02"), false},
        {"one byte", "zpl", "stream", answers("0"), false},
        {"an endless stream", "zpl", "stream", answers(std::string(256 * 1024, '0')), false},
        {"two answers for one query", "zpl", "stream", answers(ready + ready), false},
        {"a ready status on connect, then none", "zpl", "eof",
         [&](Printer& p) {
             p.answer_status("");
             p.greet_on_connect(ready);
         },
         false},
        {"late, after the wait", "zpl", "stream",
         [&](Printer& p) { p.answer_status_split("", ready, tcp::kTcpStatusWait + 1500ms); },
         false},
        {"split across the wait", "zpl", "eof",
         [&](Printer& p) {
             p.answer_status_split(ready.substr(0, 20), ready.substr(20),
                                   tcp::kTcpStatusWait + 1500ms);
         },
         false},
        {"TSPL ready", "tspl", "stream", answers(std::string(1, '\0')), true},
        {"TSPL paused", "tspl", "eof", answers("\x10"), false, Hold::paused},
        {"TSPL paper out", "tspl", "eof", answers("\x04"), false, Hold::paper_out},
        {"TSPL head open", "tspl", "stream", answers("\x01"), false, Hold::head_open},
        // The byte and its copy are one answer of a printer that sends every status byte twice.
        {"TSPL every status byte twice", "tspl", "stream", answers(std::string(2, '\0')), true},
        {"TSPL garbage", "tspl", "eof", answers("garbage\r\n"), false},
    };
    for (const auto& c : cases) {
        start();
        Printer peer(4096);
        peer.answer_status(c.protocol == std::string("tspl") ? std::string(1, '\0') : ready);
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = c.protocol;
        j["tcpJobBoundary"] = c.boundary;
        auto polled = query_status_for_config_json(*state, j);
        ASSERT_TRUE(polled) << c.what << ": " << polled.error().text;
        c.behind(peer);
        auto outcome = print(j, label);
        const std::string stored =
            query_text(db, "SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1");
        if (c.accepted) {
            EXPECT_TRUE(outcome) << c.what << ": " << (outcome ? "" : outcome.error().text);
            EXPECT_EQ(stored, "accepted") << c.what;
        } else if (outcome) {
            ADD_FAILURE() << c.what << ": accepted";
        } else {
            EXPECT_TRUE(outcome.error().uncertain) << c.what << ": " << outcome.error().text;
            EXPECT_EQ(held_at_printer(outcome), c.hold) << c.what << ": " << outcome.error().text;
            EXPECT_EQ(stored, "uncertain") << c.what;
            // The printers' event names the same hold: a screen that hears it after the label's
            // own answer shows the printer stopped, not out of reach.
            const auto events = sink->events();
            const auto told = std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
                return e.name == "printer-status-update";
            });
            ASSERT_NE(told, events.rend()) << c.what;
            EXPECT_EQ(told->payload->value("held", ""), std::string(hold_name(c.hold))) << c.what;
            if (c.hold != Hold::none)
                EXPECT_TRUE(
                    outcome.error().text.ends_with(": the label will print when it is "
                                                   "ready"))
                    << outcome.error().text;
        }
        // The next label, to a printer that now reads it and never answers, is not accepted
        // by anything left of the answer before.
        peer.answer_status("");
        peer.greet_on_connect("");
        // The printer was reached, so that label is sent and waits for its answer, not
        // failed fast as unreachable.
        auto next = print(j, "^XA^FDnext^FS^XZ");
        ASSERT_FALSE(next) << c.what << ": the next label was accepted";
        EXPECT_TRUE(next.error().uncertain) << c.what << ": " << next.error().text;
        EXPECT_EQ(next.error().text.find("unreachable"), std::string::npos)
            << c.what << ": " << next.error().text;
    }
}

// A printer's network stack takes a label before its program has even taken the connection, so
// a status the program sends as it takes it, or a status byte sent late and unasked, can land
// behind the station's query and look like its answer. Nothing the printer sent unasked proves
// a label was read: only answers to the queries behind it do.
TEST_F(DeliveryTest, Tcp_AStatusSentUnaskedIsNoAnswerBehindTheLabel) {
    const std::string label(4793, 'L');  // fits a printer's window: its TCP takes it unread
    const std::string ready = support::kZplReadyStatus;
    const std::string tspl_ready(1, '\0');
    using Printer = support::LoopbackPrinter;
    struct Case {
        const char* what;
        const char* protocol;
        const char* boundary;
        bool reads;
        int labels;
    };
    const Case cases[] = {
        {"ZPL status as it takes the connection, never reads", "zpl", "eof", false, 4},
        {"TSPL status byte as it takes the connection, never reads", "tspl", "stream", false, 2},
        {"ZPL status as it takes the connection, then reads and answers", "zpl", "eof", true, 2},
        {"the same on a kept connection", "zpl", "stream", true, 2},
        {"TSPL the same on a kept connection", "tspl", "stream", true, 2},
    };
    for (const auto& c : cases) {
        start();
        Printer peer;
        const bool tspl = c.protocol == std::string("tspl");
        const std::string status = tspl ? tspl_ready : ready;
        peer.answer_status(status);
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = c.protocol;
        j["tcpJobBoundary"] = c.boundary;
        ASSERT_TRUE(query_status_for_config_json(*state, j)) << c.what;
        peer.greet_behind_query(status);
        if (!c.reads) peer.never_read(false);
        int accepted = 0;
        for (int n = 0; n < c.labels; ++n) {
            auto outcome = print(j, label);
            if (outcome) {
                ++accepted;
            } else {
                EXPECT_TRUE(outcome.error().uncertain) << c.what << ": " << outcome.error().text;
            }
        }
        EXPECT_EQ(accepted, c.reads ? c.labels : 0) << c.what;
        std::string read;
        const std::string query = tspl ? "\x1b!?" : "~HS\r\n";
        for (int n = 0; c.reads && n < c.labels; ++n) read += label + query + query;
        // Each label it read, with the two queries behind it; a printer that never reads, none.
        EXPECT_TRUE(peer.print_data() == read)
            << c.what << ": " << peer.print_data().size() << " bytes read";
    }
    // A TSPL printer that sends one status byte too many, late, behind the next label's query,
    // while it does not read that label.
    {
        start();
        Printer peer;
        peer.answer_status(tspl_ready);
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = "tspl";
        j["tcpJobBoundary"] = "stream";
        ASSERT_TRUE(query_status_for_config_json(*state, j));
        auto first = print(j, label);
        ASSERT_TRUE(first) << first.error().text;
        peer.stall(true);
        peer.send_behind_next_query(tspl_ready);
        auto next = print(j, label);
        ASSERT_FALSE(next) << "a late status byte was taken for the answer behind the next label";
        EXPECT_TRUE(next.error().uncertain) << next.error().text;
        EXPECT_EQ(peer.job_connections().size(), 1u);
    }
}

// A TSPL printer that sends every status byte twice, the copy right behind it or a moment later,
// is proved by its own answers only: the byte and its copy are one answer, so the copies of the
// answers behind one label never pass for the answer behind the next one, which the printer took
// into its window and never read. A label it reads and answers is accepted, on a new connection
// and on a kept one.
TEST_F(DeliveryTest, Tcp_APrinterThatSendsEveryStatusByteTwiceIsProvedOnlyByAnswersBehindTheLabel) {
    const std::string label(4793, 'L');  // fits a printer's window: its TCP takes it unread
    const std::string ready(1, '\0');
    for (const auto copy_after : {0ms, 100ms, 200ms}) {
        const std::string what = "the copy " + std::to_string(copy_after.count()) + " ms later";
        start();
        support::LoopbackPrinter peer;
        peer.answer_status(ready);  // once per query, as when it was set up
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = "tspl";
        j["tcpJobBoundary"] = "stream";
        ASSERT_TRUE(query_status_for_config_json(*state, j)) << what;
        ASSERT_TRUE(state->status_answers()->answers(config(j))) << what;
        peer.answer_status_split(ready, ready, copy_after);
        auto first = print(j, label);
        ASSERT_TRUE(first) << what << ": " << first.error().text;
        peer.stall(true);
        auto unread = print(j, label);
        ASSERT_FALSE(unread) << what << ": a label never read was accepted";
        EXPECT_TRUE(unread.error().uncertain) << what << ": " << unread.error().text;
        peer.stall(false);
        for (int n = 0; n < 2; ++n) {
            auto read = print(j, label);
            EXPECT_TRUE(read) << what << ", read #" << n << ": " << (read ? "" : read.error().text);
        }
    }
}

// A TSPL printer that sends every status byte twice and one status unasked, a byte and its
// copy, as it takes the connection, as its program takes it late behind the queries, or while
// the label arrives: the first label of a connection counts as read only on answers to the
// queries behind it, whether the printer was asked this run or is known from an earlier one.
// The unasked byte and its copy number the two queries behind the label, so they must never
// pass for their answers.
TEST_F(DeliveryTest, Tcp_AnUnaskedStatusAndItsCopyAreNoAnswerBehindTheFirstLabel) {
    const std::string label(4793, 'L');  // fits a printer's window: its TCP takes it unread
    const std::string ready(1, '\0');
    const std::string pair(2, '\0');
    using Printer = support::LoopbackPrinter;
    struct Case {
        const char* what;
        std::function<void(Printer&)> unasked;
        bool reads;
    };
    const Case cases[] = {
        {"as it takes the connection, then reads", [&](Printer& p) { p.greet_on_connect(pair); },
         true},
        {"as it takes the connection, never reads",
         [&](Printer& p) {
             p.greet_on_connect(pair);
             p.never_read(false);
         },
         false},
        {"behind the queries, then reads", [&](Printer& p) { p.greet_behind_query(pair); }, true},
        {"behind the queries, never reads",
         [&](Printer& p) {
             p.greet_behind_query(pair);
             p.never_read(false);
         },
         false},
        {"mid-label, then reads on", [&](Printer& p) { p.send_after(2000, pair); }, true},
        {"mid-label, then stops reading",
         [&](Printer& p) {
             p.send_after(2000, pair);
             p.stall_after(2000);
         },
         false},
    };
    for (const bool earlier_run : {false, true}) {
        for (const auto& c : cases) {
            const std::string what =
                std::string(c.what) + (earlier_run ? ", known from an earlier run" : "");
            start();
            Printer peer;
            peer.answer_status(ready);
            peer.answer_rhythm(Printer::Rhythm::twice);
            auto j = tcp_json(peer.port(), "p2");
            j["protocol"] = "tspl";
            j["tcpJobBoundary"] = "stream";
            ASSERT_TRUE(query_status_for_config_json(*state, j)) << what;
            if (earlier_run) {
                // It answered in the run before, which knew it; this run asks it nothing first.
                ASSERT_TRUE(print(j, label)) << what;
                start();
                ASSERT_TRUE(state->status_answers()->answers(config(j))) << what;
                peer.close_connections();
            }
            c.unasked(peer);
            const auto before = peer.connections().size();
            auto outcome = print(j, label);
            EXPECT_EQ(peer.connections().size(), before + 1) << what << ": asked again first";
            if (c.reads) {
                EXPECT_TRUE(outcome) << what << ": " << (outcome ? "" : outcome.error().text);
            } else if (outcome) {
                ADD_FAILURE() << what << ": a label never read was accepted";
            } else {
                EXPECT_TRUE(outcome.error().uncertain) << what << ": " << outcome.error().text;
            }
        }
    }
}

// Whether a printer answers its status is asked before its first label of a run, so that
// label is proved by the answer behind it too; a printer that answers nothing is asked once
// and then judged by its TCP.
TEST_F(DeliveryTest, Tcp_TheFirstLabelOfARunIsProvedByTheStatusAnswerToo) {
    const std::string label = "^XA^FDfirst^FS^XZ";
    {
        support::LoopbackPrinter peer;
        peer.answer_status(host_status(0, 1, 0));  // paused from the start
        auto held = print(tcp_json(peer.port(), "p2"), label);
        ASSERT_FALSE(held);
        EXPECT_EQ(held_at_printer(held), PrinterHold::paused) << held.error().text;
        EXPECT_EQ(peer.connections(),
                  (std::vector<std::string>{"~HS\r\n~HS\r\n", label + "~HS\r\n~HS\r\n"}));
    }
    {
        support::LoopbackPrinter peer;  // reads everything, answers nothing
        for (int n = 0; n < 2; ++n) {
            auto outcome = print(tcp_json(peer.port(), "p3"), label);
            EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().text);
        }
        EXPECT_TRUE(peer.wait_for_print_data(2 * label.size(), 60s));
        EXPECT_EQ(peer.connections(), (std::vector<std::string>{"~HS\r\n~HS\r\n", label, label}));
    }
    {
        support::LoopbackPrinter peer;
        peer.never_read();
        auto outcome = print(tcp_json(peer.port(), "p4"), std::string(64 * 1024, 'L'));
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().uncertain) << outcome.error().text;
    }
}

// A screen's question before a printer's first label that still waits for its answer when the
// label goes is the label's own: a printer that never answers is asked once, not by the screen
// and then again by the delivery after it. A question that ended unanswered before the label
// went is asked again (the printer may have been starting then).
TEST_F(DeliveryTest, Tcp_TheFirstLabelTakesTheQuestionInFlightForItsOwn) {
    const std::string label = "^XA^FDfirst^FS^XZ";
    for (const bool in_flight : {true, false}) {
        SCOPED_TRACE(in_flight ? "in flight" : "ended before the label");
        start();
        support::LoopbackPrinter peer;  // reads everything, answers nothing
        const auto j = tcp_json(peer.port(), "p5");
        auto question = std::async(std::launch::async, [&] {
            return query_printer_status(*state, sink, config(j), StatusWait::before_label);
        });
        // The question is in flight from before its connection.
        if (in_flight) ASSERT_TRUE(peer.wait_for_connections(1, 60s));
        if (!in_flight) EXPECT_TRUE(question.get());
        auto printed = print(j, label);
        EXPECT_TRUE(printed) << (printed ? "" : printed.error().text);
        if (in_flight) EXPECT_TRUE(question.get());
        EXPECT_TRUE(peer.wait_for_print_data(label.size(), 60s));
        // A question asks twice at once, as the proof behind a label does.
        const std::string question_bytes = "~HS\r\n~HS\r\n";
        const auto queries = in_flight
                                 ? std::vector<std::string>{question_bytes, label}
                                 : std::vector<std::string>{question_bytes, question_bytes, label};
        EXPECT_EQ(peer.connections(), queries);
    }
}

// A printer that answered its status once, however late within the wait behind a label, is
// one that answers: asked behind every later label, also after a restart, until its settings
// change. A poll's short wait left unanswered (a printer busy, waking or still starting) does
// not make it one that does not answer, and neither does the question before its first label
// when the answer takes longer than the poll would wait.
TEST_F(DeliveryTest, Tcp_APrinterThatAnsweredOnceIsAskedBehindEveryLabelAcrossStarts) {
    const std::string label(4793, 'L');  // fits a printer's window: its TCP takes it unread
    struct Case {
        std::chrono::milliseconds delay;  // how long it takes to answer its status
        bool polled;                      // the station's chip asked before the first label
    };
    for (const Case c : {Case{200ms, true}, Case{1000ms, false}, Case{2500ms, true}}) {
        const std::string what = std::to_string(c.delay.count()) + " ms";
        start();
        support::LoopbackPrinter peer;
        peer.answer_status(support::kZplReadyStatus, c.delay);
        auto j = tcp_json(peer.port(), "p2");
        j["tcpJobBoundary"] = "eof";
        if (c.polled) ASSERT_TRUE(query_status_for_config_json(*state, j)) << what;
        auto first = print(j, label);
        ASSERT_TRUE(first) << what << ": " << first.error().text;
        EXPECT_EQ(peer.connections().back(), label + "~HS\r\n~HS\r\n") << what;
        // The same printer stops reading: its TCP still takes each label, its answer never
        // comes, in this run and after a restart, which asks it nothing before the label.
        peer.never_read(false);
        for (int run = 0; run < 2; ++run) {
            if (run == 1) start();
            const auto before = peer.connections().size();
            auto unread = print(j, label);
            ASSERT_FALSE(unread) << what << ", run " << run << ": accepted";
            EXPECT_TRUE(unread.error().uncertain) << what << ": " << unread.error().text;
            EXPECT_NE(unread.error().text.find("did not answer the status query after the label"),
                      std::string::npos)
                << what << ": " << unread.error().text;
            EXPECT_TRUE(peer.wait_for_connections(before + 1, 60s));
            EXPECT_EQ(peer.connections().size(), before + 1) << what << ", run " << run;
        }
        // Other settings: what it answered no longer holds, so it is asked again first.
        j["name"] = "Line 2";
        const auto before = peer.connections().size();
        (void)print(j, label);
        EXPECT_TRUE(peer.wait_for_connections(before + 2, 60s)) << what;
    }
}

// The question before a printer's first label asks as the proof behind each label will: two
// queries in one write, the same tally. A printer whose answers cannot prove a label (one per
// chunk, only the first query of a connection, every query twice, TSPL one byte per chunk, a
// text reply) is known so before its first label and judged as one that does not answer: by its
// TCP's acknowledgement. What its readable answers say of its state still counts: one that
// answers paused, out of paper or open holds the label, as one whose answers prove it does,
// however late within the wait behind a label its answers come and whatever part of a second
// copy is still on its way; a text reply says nothing of it. One that answers each query once is
// proved however its bytes come, also after a status it sent as the connection opened.
TEST_F(DeliveryTest, Tcp_APrinterIsJudgedBeforeItsFirstLabelAsItsLabelsWillBe) {
    const std::string label(64 * 1024, 'L');  // more than the printer's window: it must read
    using Printer = support::LoopbackPrinter;
    using Rhythm = Printer::Rhythm;
    struct Case {
        const char* what;
        const char* protocol;
        const char* boundary;
        Rhythm rhythm;
        bool talks_first;  // sends its status as each connection opens
        bool proves;       // its answers prove its labels
        std::string ready, paused, paper_out, head_open;
        std::chrono::milliseconds delay{};  // how long it takes to answer
    };
    const std::string zpl_ready = support::kZplReadyStatus;
    const std::string zpl_paused = host_status(0, 1, 0), zpl_out = host_status(1, 0, 0),
                      zpl_open = host_status(0, 0, 1);
    const std::string tspl_ready(1, '\0'), tspl_paused("\x10"), tspl_out("\x04"), tspl_open("\x01");
    const Case cases[] = {
        {"ZPL once per chunk", "zpl", "eof", Rhythm::per_chunk, false, false, zpl_ready, zpl_paused,
         zpl_out, zpl_open},
        {"ZPL only the first query", "zpl", "stream", Rhythm::first_only, false, false, zpl_ready,
         zpl_paused, zpl_out, zpl_open},
        {"ZPL every query twice", "zpl", "eof", Rhythm::twice, false, false, zpl_ready, zpl_paused,
         zpl_out, zpl_open},
        // Later than a poll waits, well within the wait behind a label.
        {"ZPL every query twice, a second late", "zpl", "eof", Rhythm::twice, false, false,
         zpl_ready, zpl_paused, zpl_out, zpl_open, 1000ms},
        // The second half of its last copy comes after the station's reads.
        {"ZPL every query twice, the last copy split", "zpl", "stream", Rhythm::twice_split, false,
         false, zpl_ready, zpl_paused, zpl_out, zpl_open},
        {"TSPL one byte per chunk", "tspl", "stream", Rhythm::per_chunk, false, false, tspl_ready,
         tspl_paused, tspl_out, tspl_open},
        {"TSPL \"OK\" to each query", "tspl", "eof", Rhythm::each_query, false, false, "OK", "OK",
         "OK", "OK"},
        {"TSPL \"OK\" once per chunk", "tspl", "stream", Rhythm::per_chunk, false, false, "OK",
         "OK", "OK", "OK"},
        {"ZPL each query once, byte by byte", "zpl", "stream", Rhythm::bytewise, false, true,
         zpl_ready, zpl_paused, zpl_out, zpl_open},
        {"TSPL each query once, byte by byte", "tspl", "eof", Rhythm::bytewise, false, true,
         tspl_ready, tspl_paused, tspl_out, tspl_open},
        {"ZPL talks first, then answers byte by byte", "zpl", "eof", Rhythm::bytewise, true, true,
         zpl_ready, zpl_paused, zpl_out, zpl_open},
    };
    struct Mode {
        const char* what;
        std::string Case::*status;
        PrinterHold hold;
        bool reads = true;
    };
    const Mode modes[] = {{"ready", &Case::ready, PrinterHold::none},
                          {"paused", &Case::paused, PrinterHold::paused},
                          {"out of paper", &Case::paper_out, PrinterHold::paper_out},
                          {"open", &Case::head_open, PrinterHold::head_open},
                          {"never reads", &Case::ready, PrinterHold::none, false}};
    for (const auto& c : cases) {
        for (const Mode& mode : modes) {
            const std::string what = std::string(c.what) + ", " + mode.what;
            start();
            Printer peer(4096);
            const std::string& status = c.*mode.status;
            peer.answer_status(status, c.delay);
            peer.answer_rhythm(c.rhythm);
            if (c.talks_first) peer.greet_on_connect(status);
            auto j = tcp_json(peer.port(), "p2");
            j["protocol"] = c.protocol;
            j["tcpJobBoundary"] = c.boundary;
            auto first = print(j, label);
            EXPECT_EQ(state->status_answers()->answers(config(j)), c.proves) << what;
            if (!mode.reads) {
                ASSERT_TRUE(first) << what << ": " << first.error().text;
                peer.stall(true);  // on a kept connection too
                auto unread = print(j, label);
                ASSERT_FALSE(unread) << what << ": a label never read was accepted";
                EXPECT_TRUE(unread.error().uncertain) << what << ": " << unread.error().text;
                EXPECT_EQ(held_at_printer(unread), PrinterHold::none) << what;
                continue;
            }
            // A stopped printer holds every label it is sent, whatever its rhythm.
            const PrinterHold hold = status == "OK" ? PrinterHold::none : mode.hold;
            for (int n = 0; n < 2; ++n) {
                auto outcome = n == 0 ? std::move(first) : print(j, label);
                if (hold != PrinterHold::none) {
                    ASSERT_FALSE(outcome) << what << " #" << n << ": accepted";
                    EXPECT_TRUE(outcome.error().uncertain) << what << ": " << outcome.error().text;
                    EXPECT_EQ(held_at_printer(outcome), hold)
                        << what << " #" << n << ": " << outcome.error().text;
                    continue;
                }
                // Read and answered ready, or judged by its TCP: accepted, every label.
                EXPECT_TRUE(outcome)
                    << what << " #" << n << ": " << (outcome ? "" : outcome.error().text);
            }
        }
        // The printer check of the settings and diagnostics screens tells how it answers.
        start();
        Printer peer(4096);
        peer.answer_status(c.ready, c.delay);
        peer.answer_rhythm(c.rhythm);
        if (c.talks_first) peer.greet_on_connect(c.ready);
        auto j = tcp_json(peer.port(), "p2");
        j["protocol"] = c.protocol;
        auto checked = query_printer_status(*state, sink, config(j), StatusWait::before_label);
        ASSERT_TRUE(checked) << c.what << ": " << checked.error().text;
        EXPECT_EQ(checked->status_answers, c.proves ? "each-query" : "cannot-prove") << c.what;
        EXPECT_EQ(state->status_answers()->answers(config(j)), c.proves) << c.what;
        EXPECT_EQ(checked->status == "unknown", c.ready == "OK") << c.what;
    }
}

// Every state a printer's status answer can name that keeps it from printing holds a label, in
// each language that answers: the answer reads as that state, and a label sent into the printer
// is told held by it (stored so, named so in the printers' event), whether the printer's answers
// prove its labels or only tell its state. A language with no status query (EPL) names the same
// states in the words of its text answers.
TEST_F(DeliveryTest, Tcp_EveryStateThatStopsThePrinterHoldsTheLabel) {
    const std::string label(64 * 1024, 'L');  // more than the printer's window: it must read
    using Rhythm = support::LoopbackPrinter::Rhythm;
    // The ready host status with one flag of the first (0) or second (1) line set.
    const auto zpl = [](int line, int field) {
        std::vector<std::string> a = {"030", "0", "0",   "0245", "000", "0",
                                      "0",   "0", "000", "0",    "0",   "0"};
        std::vector<std::string> b = {"000", "0", "0",        "0", "0",  "2",
                                      "4",   "0", "00000000", "1", "000"};
        (line == 0 ? a : b)[field] = "1";
        const auto join = [](const std::vector<std::string>& f) {
            std::string out;
            for (const auto& x : f) out += (out.empty() ? "" : ",") + x;
            return out;
        };
        return "\x02" + join(a) + "\x03\r\n\x02" + join(b) + "\x03\r\n\x02" + "1234,0\x03\r\n";
    };
    struct Case {
        const char* protocol;
        std::string answer;
        const char* status;
        PrinterHold hold;
    };
    const Case cases[] = {
        {"zpl", zpl(0, 2), "paused", PrinterHold::paused},
        {"zpl", zpl(0, 1), "paper-out", PrinterHold::paper_out},
        {"zpl", zpl(1, 2), "head-open", PrinterHold::head_open},
        {"zpl", zpl(1, 3), "ribbon-out", PrinterHold::ribbon_out},
        {"zpl", zpl(0, 9), "error", PrinterHold::error},
        {"zpl", zpl(0, 11), "error", PrinterHold::error},
        {"zpl", zpl(0, 5), "buffer-full", PrinterHold::buffer_full},
        {"tspl", "\x01", "head-open", PrinterHold::head_open},
        {"tspl", "\x02", "paper-jam", PrinterHold::paper_jam},
        {"tspl", "\x04", "paper-out", PrinterHold::paper_out},
        {"tspl", "\x08", "ribbon-out", PrinterHold::ribbon_out},
        {"tspl", "\x10", "paused", PrinterHold::paused},
        {"tspl", "\x40", "error", PrinterHold::error},
    };
    for (const auto& c : cases) {
        for (const Rhythm rhythm : {Rhythm::each_query, Rhythm::first_only}) {
            const std::string what = std::string(c.protocol) + " " + c.status +
                                     (rhythm == Rhythm::each_query ? "" : ", first query only");
            start();
            support::LoopbackPrinter peer(4096);
            peer.answer_status(c.answer);
            peer.answer_rhythm(rhythm);
            auto j = tcp_json(peer.port(), "p2");
            j["protocol"] = c.protocol;
            j["tcpJobBoundary"] = "eof";
            auto report = query_printer_status(*state, sink, config(j), StatusWait::before_label);
            ASSERT_TRUE(report) << what << ": " << report.error().text;
            EXPECT_EQ(report->status, c.status) << what;
            EXPECT_EQ(hold_of_status(report->status), c.hold) << what;
            auto outcome = print(j, label);
            ASSERT_FALSE(outcome) << what << ": accepted";
            EXPECT_TRUE(outcome.error().uncertain) << what;
            EXPECT_EQ(held_at_printer(outcome), c.hold) << what << ": " << outcome.error().text;
            const std::string stored = query_text(
                db, "SELECT last_error FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1");
            EXPECT_EQ(durable::hold_in_stored_error(stored), c.hold) << what << ": " << stored;
            const auto events = sink->events();
            const auto told = std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
                return e.name == "printer-status-update";
            });
            ASSERT_NE(told, events.rend()) << what;
            EXPECT_EQ(told->payload->value("held", ""), std::string(hold_name(c.hold))) << what;
        }
    }
    // Text answers name the same states, in any language's status words.
    const std::pair<const char*, PrinterHold> words[] = {
        {"PAPER JAM", PrinterHold::paper_jam}, {"ribbon out", PrinterHold::ribbon_out},
        {"Head Open", PrinterHold::head_open}, {"PAPER OUT", PrinterHold::paper_out},
        {"PAUSED", PrinterHold::paused},       {"ERROR 07", PrinterHold::error},
        {"READY", PrinterHold::none}};
    for (const auto& [word, hold] : words) {
        const auto in = status::interpret_response("epl", bytes(word));
        EXPECT_EQ(hold_of_status(in.status), hold) << word;
    }
    // A printer that prints, or waits for a label to be taken, holds nothing.
    for (const char* status : {"ready", "printing", "busy", "reachable", "unknown", "offline"})
        EXPECT_EQ(hold_of_status(status), PrinterHold::none) << status;
}

// The question before a printer's first label at a start ends once the printer fell quiet
// after its answer: a printer of another rhythm (one answer per read, only the first query of a
// connection, every query twice, a second answer that comes only long after the first) is
// known not to prove its labels without waiting for answers it may never send, while one that
// answers each query, at once or byte by byte, is known to. Its label is accepted and sent
// once either way. Once its rhythm is known, the chip's poll asks it only what that rhythm
// answers: one query.
TEST_F(DeliveryTest, Tcp_TheQuestionBeforeAFirstLabelEndsWhenThePrinterFallsQuiet) {
    using Rhythm = support::LoopbackPrinter::Rhythm;
    const std::string ready = support::kZplReadyStatus;
    const std::string label = "^XA^FDone^FS^XZ";
    struct Case {
        const char* what;
        Rhythm rhythm;
        bool proves;
        std::chrono::milliseconds second_after{};  // per_chunk: the second answer this late
    };
    const Case cases[] = {
        {"each query", Rhythm::each_query, true},
        {"each query, byte by byte", Rhythm::bytewise, true},
        {"one answer per read", Rhythm::per_chunk, false},
        {"only the first query", Rhythm::first_only, false},
        {"every query twice", Rhythm::twice, false},
        // Well within the wait behind a label, long after the printer fell quiet.
        {"the second answer late", Rhythm::per_chunk, false, tcp::kTcpStatusWait - 500ms},
    };
    for (const auto& c : cases) {
        start();
        support::LoopbackPrinter peer;
        if (c.second_after.count() > 0)
            peer.answer_status_split(ready, ready, c.second_after);
        else
            peer.answer_status(ready);
        peer.answer_rhythm(c.rhythm);
        auto j = tcp_json(peer.port(), "p2");
        j["tcpJobBoundary"] = "eof";
        auto first = print(j, label);
        ASSERT_TRUE(first) << c.what << ": " << first.error().text;
        EXPECT_EQ(state->status_answers()->answers(config(j)), c.proves) << c.what;
        EXPECT_EQ(state->status_answers()->answers_unprovably(config(j)), !c.proves) << c.what;
        ASSERT_TRUE(peer.wait_for_print_data(label.size(), 60s)) << c.what;
        EXPECT_EQ(peer.print_data().find(label), peer.print_data().rfind(label)) << c.what;
        const std::size_t before = peer.connections().size();
        auto polled = query_printer_status(*state, sink, config(j));
        ASSERT_TRUE(polled) << c.what << ": " << polled.error().text;
        EXPECT_EQ(polled->status, "ready") << c.what;
        const auto connections = peer.connections();
        ASSERT_EQ(connections.size(), before + 1) << c.what;
        EXPECT_EQ(connections.back(), c.proves ? "~HS\r\n~HS\r\n" : "~HS\r\n") << c.what;
    }
}

// A printer judged by its TCP whose last readable word was a stop and that gives no answer
// after a label has that label held: none is told taken while the latest answer the printer gave
// says it is stopped. Once it said it is ready, its labels are taken, answered after or not.
TEST_F(DeliveryTest, Tcp_APrinterWhoseLastWordIsAStopHoldsALabelItGivesNoAnswerAfter) {
    const std::string label(64 * 1024, 'L');  // more than the printer's window: it must read
    support::LoopbackPrinter peer(4096);
    peer.answer_status(host_status(0, 1, 0));
    peer.answer_rhythm(support::LoopbackPrinter::Rhythm::twice);
    auto j = tcp_json(peer.port(), "p2");
    j["tcpJobBoundary"] = "eof";
    EXPECT_EQ(held_at_printer(print(j, label)), PrinterHold::paused);
    peer.answer_status("");  // reads its queries, answers nothing
    auto silent = print(j, label);
    ASSERT_FALSE(silent) << "accepted";
    EXPECT_TRUE(silent.error().uncertain) << silent.error().text;
    EXPECT_EQ(held_at_printer(silent), PrinterHold::paused) << silent.error().text;
    peer.answer_status(support::kZplReadyStatus);
    auto ready = print(j, label);
    EXPECT_TRUE(ready) << ready.error().text;
    peer.answer_status("");
    auto quiet = print(j, label);
    EXPECT_TRUE(quiet) << quiet.error().text;
}

// Bytes that are no status answer are unreadable, never a stopped printer: a TSPL printer
// known to answer whose answers behind a label are the letters of "OK" has its label uncertain,
// not held as open.
TEST_F(DeliveryTest, Tcp_ATextReplyBehindATsplLabelIsNoStatus) {
    support::LoopbackPrinter peer;
    peer.answer_status(std::string(1, '\0'));
    auto j = tcp_json(peer.port(), "p2");
    j["protocol"] = "tspl";
    j["tcpJobBoundary"] = "eof";
    ASSERT_TRUE(print(j, "SIZE 50 mm,30 mm\r\nPRINT 1\r\n"));
    peer.answer_status("OK");
    peer.answer_rhythm(support::LoopbackPrinter::Rhythm::per_chunk);
    auto outcome = print(j, "SIZE 50 mm,30 mm\r\nPRINT 1\r\n");
    ASSERT_FALSE(outcome) << "accepted";
    EXPECT_TRUE(outcome.error().uncertain) << outcome.error().text;
    EXPECT_EQ(held_at_printer(outcome), PrinterHold::none) << outcome.error().text;
    EXPECT_NE(outcome.error().text.find("is no status answer"), std::string::npos)
        << outcome.error().text;
}

// What was learned of how a printer answers holds for its settings as they were: a change
// drops it (putting the old settings back finds nothing stale), and a printer known to answer
// that stops is told once and judged anew by the printer check, across starts.
TEST_F(DeliveryTest, Tcp_WhatWasLearnedOfAPrinterGoesWithItsSettings) {
    const std::string label(4793, 'L');  // fits a printer's window: its TCP takes it unread
    auto rows = [&] { return query_text(db, "SELECT COUNT(*) FROM printer_status_answers"); };
    auto lost_told = [&] {
        std::size_t n = 0;
        for (const auto& e : sink->events()) n += e.name == "printer-status-answers-lost";
        return n;
    };
    support::LoopbackPrinter peer;
    peer.answer_status(support::kZplReadyStatus);
    auto j = tcp_json(peer.port(), "p2");
    j["tcpJobBoundary"] = "eof";
    auto changed = j;
    changed["name"] = "Line 2";
    ASSERT_TRUE(print(j, label));
    EXPECT_EQ(rows(), "1");
    // Settings changed and changed back, with restarts between; then the printer at that
    // address never answers (replaced, new firmware): its labels go by its TCP again.
    start();
    retain_configured_workers(*state, json::Json{{"packPrinter", changed}});
    EXPECT_EQ(rows(), "0");
    start();
    retain_configured_workers(*state, json::Json{{"packPrinter", j}});
    EXPECT_FALSE(state->status_answers()->known(config(j)));
    peer.answer_status("");
    auto replaced = print(j, label);
    EXPECT_TRUE(replaced) << replaced.error().text;
    EXPECT_EQ(rows(), "0");

    // The same printer answers again and is learned; then it stops with its settings kept.
    start();
    peer.answer_status(support::kZplReadyStatus);
    ASSERT_TRUE(query_printer_status(*state, sink, config(j), StatusWait::before_label));
    EXPECT_EQ(rows(), "1");
    peer.answer_status("");
    for (int run = 0; run < 2; ++run) {
        if (run == 1) start();
        const std::size_t told = lost_told();
        for (int n = 0; n < 2; ++n) {
            auto unanswered = print(j, label);
            ASSERT_FALSE(unanswered) << "run " << run << ": accepted";
            EXPECT_TRUE(unanswered.error().uncertain) << unanswered.error().text;
        }
        EXPECT_EQ(lost_told(), told + 1) << "run " << run << ": told once";
    }
    // The printer check asks again and finds no answer: its labels go by its TCP, across a
    // restart too.
    auto checked = query_printer_status(*state, sink, config(j), StatusWait::before_label);
    ASSERT_TRUE(checked) << checked.error().text;
    EXPECT_EQ(checked->status_answers, "none");
    EXPECT_EQ(rows(), "0");
    for (int run = 0; run < 2; ++run) {
        if (run == 1) start();
        auto outcome = print(j, label);
        EXPECT_TRUE(outcome) << "run " << run << ": " << outcome.error().text;
    }
}

TEST_F(DeliveryTest, Tcp_TheStatusQueryFollowsTheLabelOnItsConnectionAndItsAnswerIsReadWhole) {
    auto j = tcp_json(printer.port());
    j["tcpJobBoundary"] = "stream";
    printer.answer_status(support::kZplReadyStatus);
    ASSERT_TRUE(query_status_for_config_json(*state, j));
    for (const char* label : {"^XA^FDone^FS^XZ", "^XA^FDtwo^FS^XZ"}) {
        auto receipt = print(j, label);
        ASSERT_TRUE(receipt) << receipt.error().text;
    }
    // The poll's connection, then one kept connection for both labels, each with its query.
    EXPECT_EQ(printer.connections(),
              (std::vector<std::string>{
                  "~HS\r\n~HS\r\n", "^XA^FDone^FS^XZ~HS\r\n~HS\r\n^XA^FDtwo^FS^XZ~HS\r\n~HS\r\n"}));
    EXPECT_EQ(transport_summary(*state).reconnects, 0u);
}

// A label its worker sends at once (the printer's connection open, nothing queued) goes from
// recorded to sending in one step; one that waits behind another job waits "queued", so a kill
// meanwhile leaves it for the next start to send.
TEST_F(DeliveryTest, Durable_OnlyALabelSentAtOnceSkipsTheQueuedStep) {
    auto kept = tcp_json(printer.port());
    kept["tcpJobBoundary"] = "stream";  // the connection stays open between labels
    auto first = print(kept, "FIRST");
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(durable_states(*first->durable_job_id),
              (std::vector<std::string>{"queued", "sending", "accepted"}));
    auto second = print(kept, "SECOND");
    ASSERT_TRUE(second) << second.error().text;
    const auto id = *second->durable_job_id;
    EXPECT_EQ(durable_states(id), (std::vector<std::string>{"sending", "accepted"}));
    EXPECT_EQ(state_of(id), "accepted");
    EXPECT_EQ(query_text(db, "SELECT attempt_count FROM printer_delivery_jobs WHERE job_id = '" +
                                 id + "'"),
              "1");

    // Behind a label the printer does not take yet: the first one handed over is sent at once,
    // the next waits.
    printer.stall(true);
    auto busy = std::async(std::launch::async, [&] { return print(kept, kBlockingJob); });
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).active_now == 1u; }));
    auto queued = std::async(std::launch::async, [&] { return print(kept, "BEHIND"); });
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).queued_now == 1u; }));
    const auto behind = only_job_in("queued");
    ASSERT_FALSE(behind.empty());
    EXPECT_FALSE(only_job_in("sending").empty());
    printer.stall(false);
    ASSERT_TRUE(busy.get());
    ASSERT_TRUE(queued.get());
    EXPECT_EQ(durable_states(behind), (std::vector<std::string>{"queued", "sending", "accepted"}));
    ASSERT_TRUE(printer.wait_for_print_data(11 + kBlockingJob.size() + 6, 60s));
    EXPECT_EQ(printer.print_data(), "FIRSTSECOND" + kBlockingJob + "BEHIND");
}

TEST_F(DeliveryTest, Queue_SeventeenthWaitingJobIsRefusedAndMarkedFailed) {
    printer.stall(true);
    std::vector<std::future<PrintOutcome>> waiting;
    waiting.push_back(std::async(std::launch::async,
                                 [&] { return print(tcp_json(printer.port()), kBlockingJob); }));
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).active_now == 1u; }));
    for (int i = 0; i < 16; ++i)
        waiting.push_back(std::async(std::launch::async, [&, i] {
            return print(tcp_json(printer.port()), "job" + std::to_string(i));
        }));
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).queued_now == 16u; }));
    auto refused = print(tcp_json(printer.port()), "one too many");
    printer.stall(false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "printer queue is full (capacity 16)");
    for (auto& w : waiting) EXPECT_TRUE(w.get());
    EXPECT_EQ(only_job_in("failed").empty(), false);
    EXPECT_EQ(transport_summary(*state).rejected_jobs, 1u);
}

// The hand-off returns while the printer still holds the job; a wait that starts after the
// deadline (60 s after the hand-off) ends at once, and the job is not cancelled by it.
TEST_F(DeliveryTest, Wait_PastTheDeadlineTimesOutAtOnceAndTheWorkerStillDelivers) {
    printer.stall(true);
    const auto cfg = config(tcp_json(printer.port()));
    auto pending = hand_off_to_worker(*state, sink, cfg, RawAction{bytes(kBlockingJob)},
                                      physical_key(cfg), std::nullopt);
    ASSERT_TRUE(pending) << pending.error().text;
    EXPECT_EQ(pending->physical_key, physical_key(cfg));
    pending->deadline = std::chrono::steady_clock::now() - 1s;
    auto outcome = wait_delivery(std::move(*pending));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "printer job completion timed out");
    EXPECT_TRUE(delivery_uncertain(outcome));  // the label may still be printed
    bool logged = false;
    for (const auto& line : sink->logs())
        logged |= line.message.find("printer job completion timed out") != std::string::npos;
    EXPECT_TRUE(logged);
    printer.stall(false);
    EXPECT_TRUE(printer.wait_for_bytes(kBlockingJob.size(), 60s));
}

TEST_F(DeliveryTest, Cancel_QueuedJobIsNeverSent) {
    auto [busy, queued] = queue_behind_stalled_job("CANCEL-ME");
    const auto id = only_job_in("queued");
    ASSERT_TRUE(durable::cancel_job(state->store(), id));
    printer.stall(false);
    EXPECT_TRUE(busy.get());
    auto outcome = queued.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "durable print job was cancelled before sending");
    EXPECT_EQ(durable_states(id).back(), "cancelled");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printer.received().find("CANCEL-ME"), std::string::npos);
}

TEST_F(DeliveryTest, Start_JobAlreadyAcceptedIsNotSentAndReportsItsStoredState) {
    auto [busy, queued] = queue_behind_stalled_job("TWICE");
    const auto id = only_job_in("queued");
    // Another road (a recovery run, a second station process) finished the job meanwhile.
    exec_sql(db, "UPDATE printer_delivery_jobs SET state = 'accepted' WHERE job_id = '" + id + "'");
    printer.stall(false);
    EXPECT_TRUE(busy.get());
    auto outcome = queued.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text,
              "durable print job " + id + " cannot start from state accepted");
    EXPECT_EQ(durable_states(id), (std::vector<std::string>{"queued", "accepted"}));
    EXPECT_EQ(state_of(id), "accepted");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printer.received().find("TWICE"), std::string::npos);
}

TEST_F(DeliveryTest, Workers_StoppedWorkerFailsItsQueueAndRefusesLaterMessages) {
    auto [busy, queued] = queue_behind_stalled_job("LATER");
    auto worker = ensure_worker(*state, "tcp:127.0.0.1:" + std::to_string(printer.port()));
    ASSERT_TRUE(worker);
    // Settings without this printer: its worker stops after the job it is sending.
    auto stopping = std::async(std::launch::async,
                               [&] { retain_configured_workers(*state, json::Json::object()); });
    ASSERT_TRUE(eventually([&] { return transport_summary(*state).worker_count == 0u; }));
    printer.stall(false);
    stopping.get();
    EXPECT_TRUE(busy.get());
    auto drained = queued.get();
    ASSERT_FALSE(drained);
    EXPECT_EQ(drained.error().text, "printer worker stopped during reconfiguration");
    EXPECT_FALSE(only_job_in("failed").empty());

    PrintJobMessage late{
        sink,         config(tcp_json(printer.port())), RawAction{},
        std::nullopt, std::chrono::steady_clock::now(), OneShot<PrintOutcome>().sender()};
    EXPECT_EQ((*worker)->queue->try_push(std::move(late)), JobQueue::Push::closed);
}

TEST_F(DeliveryTest, Workers_ThreadNameIsTheFnvHashOfThePhysicalKey) {
    EXPECT_EQ(worker_thread_name(""), "morvenkast-printer-811c9dc5");
    EXPECT_EQ(worker_thread_name("a"), "morvenkast-printer-e40c292c");
}

TEST_F(DeliveryTest, Recovery_DeliversQueuedJobsOnceInOrderAndSkipsDamagedRows) {
    const auto c = config(tcp_json(printer.port()));
    std::vector<std::string> ids;
    for (const char* p : {"R1", "R2", "R3"}) {
        RawAction a{bytes(p)};
        auto r = durable::register_job(state->store(), c, physical_key(c), job_fingerprint(a), a);
        ASSERT_TRUE(r);
        ids.push_back(r->job_id());
    }
    exec_sql(
        db, "UPDATE printer_delivery_jobs SET action_kind = 'pdf' WHERE job_id = '" + ids[1] + "'");
    start();  // a restart finds them queued
    auto n = start_recovery_worker(state, sink);
    ASSERT_TRUE(n) << n.error().text;
    EXPECT_EQ(*n, 2u);
    ASSERT_TRUE(eventually([&] { return state_of(ids[2]) == "accepted"; }));
    EXPECT_EQ(state_of(ids[0]), "accepted");
    EXPECT_EQ(state_of(ids[1]), "failed");
    EXPECT_EQ(query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE job_id = '" +
                                 ids[1] + "'"),
              "unsupported durable action kind: pdf");
    ASSERT_TRUE(printer.wait_for_print_data(4, 60s));
    EXPECT_EQ(printer.print_data(), "R1R3");

    start();
    auto again = start_recovery_worker(state, sink);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0u);
}

// Stopping the printers (shutdown, reset, disconnect) while recovery is still working through
// the queue: the recovery ends with its current job and starts no worker afterwards, and the
// jobs it had not reached stay queued for the next start.
TEST_F(DeliveryTest, Recovery_StoppingThePrintersStopsTheRecoveryToo) {
    support::LoopbackPrinter other;
    printer.stall(true);
    std::vector<std::string> ids;
    for (auto [port, payload] : {std::pair{printer.port(), std::string_view(kBlockingJob)},
                                 std::pair{other.port(), std::string_view("LATER1")},
                                 std::pair{other.port(), std::string_view("LATER2")}}) {
        const auto c = config(tcp_json(port));
        RawAction a{bytes(payload)};
        auto r = durable::register_job(state->store(), c, physical_key(c), job_fingerprint(a), a);
        ASSERT_TRUE(r);
        ids.push_back(r->job_id());
    }
    start();
    auto n = start_recovery_worker(state, sink);
    ASSERT_TRUE(n) << n.error().text;
    ASSERT_EQ(*n, 3u);
    ASSERT_TRUE(printer.wait_for_connections(1, 60s));  // the first job is being sent

    stop_all_workers(*state);
    EXPECT_EQ(transport_summary(*state).worker_count, 0u);
    EXPECT_EQ(state_of(ids[1]), "queued");
    EXPECT_EQ(state_of(ids[2]), "queued");
    EXPECT_EQ(other.connections().size(), 0u);
}

TEST_F(DeliveryTest, Retry_UncertainJobIsSentAgainOnlyOnRequest) {
    // A printer known to answer its status reads one byte of the label and resets, so the
    // query behind the label goes unanswered.
    printer.answer_status(support::kZplReadyStatus);
    ASSERT_TRUE(query_status_for_config_json(*state, tcp_json(printer.port())));
    printer.reset_next_after(1);
    ASSERT_FALSE(print(tcp_json(printer.port()), "AGAIN"));
    const auto id = only_job_in("uncertain");
    ASSERT_FALSE(id.empty());
    support::LoopbackPrinter back;  // the printer is back, at another port in this test
    exec_sql(db, "UPDATE printer_delivery_jobs SET config_json = json_set(config_json, '$.port', " +
                     std::to_string(back.port()) + ")");
    auto outcome = retry_and_dispatch(*state, sink, id);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->durable_job_id, id);
    ASSERT_TRUE(back.wait_for_print_data(5, 60s));
    EXPECT_EQ(back.print_data(), "AGAIN");
    const auto states = durable_states(id);
    EXPECT_EQ(std::vector<std::string>(states.end() - 3, states.end()),
              (std::vector<std::string>{"queued", "sending", "accepted"}));
    EXPECT_EQ(query_text(db, "SELECT attempt_count FROM printer_delivery_jobs"), "2");
}

TEST_F(DeliveryTest, Probe_OpensTheConnectionWithoutStoringAJob) {
    auto j = tcp_json(printer.port());
    j["tcpJobBoundary"] = "stream";
    j["jobIdempotencyKey"] = "probe-key";
    auto probe = submit_probe(*state, sink, j);
    ASSERT_TRUE(probe) << probe.error().text;
    EXPECT_EQ(probe->delivery_state, "reachable");
    EXPECT_EQ(probe->confirmation_mode, "connect-probe");
    EXPECT_EQ(probe->bytes, 0u);
    EXPECT_FALSE(probe->durable_job_id);
    EXPECT_TRUE(printer.wait_for_connections(1, 60s));
    auto job = print(j, "after-probe");
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->reused_connection);
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs"), "1");
}

}  // namespace
