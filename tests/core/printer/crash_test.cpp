/*
 * Kills a station process in the middle of a delivery and checks what the next runs make of its
 * jobs. The first child prints D, gets stuck on A with B and C queued, and is killed; a second
 * child runs recovery on the same database; then the test process itself submits D and A again.
 * The printer lives in the test process and outlasts both children, so it sees everything that was
 * sent. The children report progress by creating a ready file, and job states are read straight
 * from the database.
 */
#include "core/printer/durable/list.h"
#include "core/printer/payloads.h"
#include "platform/process/process.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace printer;
using namespace printer_test;
using namespace std::chrono_literals;
namespace proc = platform::process;

// Moves on by one character after each match, so overlapping matches count as well; with a
// one-letter needle it counts that letter.
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + 1))
        ++n;
    return n;
}

std::string state_of(const std::filesystem::path& db, const char* key) {
    return query_text(
        db, std::string("SELECT state FROM printer_delivery_jobs WHERE idempotency_key = '") + key +
                "'");
}

// Polls for at least 60 seconds (30000 rounds of 2 ms), and looks once more at the end so that a
// file created during the last sleep still counts.
bool wait_file(const std::filesystem::path& f) {
    for (int i = 0; i < 30000 && !std::filesystem::exists(f); ++i) std::this_thread::sleep_for(2ms);
    return std::filesystem::exists(f);
}

proc::Child run_child(const std::filesystem::path& db, std::uint16_t port, const char* mode,
                      const std::filesystem::path& ready) {
    // The order must match the child's argv: database, port, mode, ready file.
    auto child = proc::spawn(PRINTER_CRASH_CHILD,
                             {.args = {db.string(), std::to_string(port), mode, ready.string()}});
    EXPECT_TRUE(child) << child.error().text;
    return *child;
}

TEST(Crash, KilledMidDeliveryPrintsQueuedJobsOnceAndLeavesSendingUncertain) {
    support::TempDir dir;
    const auto db = wal_database(dir.path());
    support::LoopbackPrinter printer(16 * 1024);
    // A stalled printer still lets TCP take the seven bytes of D, so D is accepted, while the 8
    // MiB of A cannot fit and stay in progress.
    printer.stall(true);

    auto holder = run_child(db, printer.port(), "hold", dir / "holding");
    // The child writes this file only after it has seen C queued, so the four states below no
    // longer move.
    ASSERT_TRUE(wait_file(dir / "holding")) << "the station never reached the crash point";
    EXPECT_EQ(state_of(db, "D"), "accepted");
    EXPECT_EQ(state_of(db, "A"), "sending");
    EXPECT_EQ(state_of(db, "B"), "queued");
    EXPECT_EQ(state_of(db, "C"), "queued");
    ASSERT_TRUE(holder.kill());
    auto killed = holder.wait_for(10s);
    ASSERT_TRUE(killed);
    // Proves that the kill ended the child: had it given up by itself, it would have exited with a
    // code and no signal.
    ASSERT_TRUE(killed->signal.has_value());
    // Released only after the child is dead, otherwise A could have been delivered in full.
    printer.stall(false);

    auto restarted = run_child(db, printer.port(), "recover", dir / "recovered");
    auto exit = restarted.wait_for(20s);
    ASSERT_TRUE(exit);
    ASSERT_EQ(exit->state, proc::WaitState::exited);
    ASSERT_EQ(exit->exit_code, 0);
    // Read after the child has exited, so the number is complete.
    EXPECT_EQ(support::read_text(dir / "recovered"), "2");  // B and C, never A

    EXPECT_EQ(state_of(db, "A"), "uncertain");
    EXPECT_EQ(
        query_text(db, "SELECT last_error FROM printer_delivery_jobs WHERE idempotency_key = 'A'"),
        "process stopped while delivery was in progress");
    EXPECT_EQ(state_of(db, "B"), "accepted");
    EXPECT_EQ(state_of(db, "C"), "accepted");

    // The same station again: a repeat of D is answered from its receipt, A needs the operator.
    auto state = init_transport_state(db);
    ASSERT_TRUE(state);
    SharedSink sink = std::make_shared<common::NullEventSink>();
    auto json_for = [&](const char* key) {
        auto j = tcp_json(printer.port(), "crash");
        j["jobIdempotencyKey"] = key;
        return j;
    };
    // Same key and payload as in the first child, so the stored receipt answers and nothing is
    // sent.
    auto d = submit_raw_bytes(**state, sink, json_for("D"), bytes("LABEL-D"));
    ASSERT_TRUE(d) << d.error().text;
    EXPECT_TRUE(d->deduplicated);
    // The payload must equal the child's: other bytes under the same key would be refused as a key
    // conflict, not because a retry is required.
    auto a = submit_raw_bytes(**state, sink, json_for("A"), Bytes(8 * 1024 * 1024, 'A'));
    ASSERT_FALSE(a);
    EXPECT_TRUE(a.error().has_prefix("DURABLE_RETRY_REQUIRED: ")) << a.error().text;

    // The printer reads what the kernel already acknowledged in its own time: wait for the
    // three labels themselves (the cut-off start of A arrives first), then a moment longer for
    // anything sent twice.
    const auto all_three = [&] {
        const auto now = printer.received();
        return count(now, "LABEL-B") && count(now, "LABEL-C") && count(now, "LABEL-D");
    };
    for (int i = 0; i < 3000 && !all_three(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(all_three());
    std::this_thread::sleep_for(100ms);
    const auto received = printer.received();
    EXPECT_EQ(count(received, "LABEL-D"), 1u);
    EXPECT_EQ(count(received, "LABEL-B"), 1u);
    EXPECT_EQ(count(received, "LABEL-C"), 1u);
    // The count includes the one A in each of the three LABEL texts, and still stays below the 8
    // MiB of a complete job A.
    EXPECT_LT(count(received, "A"), 8u * 1024 * 1024);  // A was cut short and never sent again
    // Neither the recovery nor the refused repeat above started a second attempt.
    EXPECT_EQ(
        query_text(db,
                   "SELECT attempt_count FROM printer_delivery_jobs WHERE idempotency_key = 'A'"),
        "1");
}

}  // namespace
