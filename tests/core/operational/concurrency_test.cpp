/*
 * Runs two connections against one database file to check that their writes wait for each other. A
 * background thread commits print jobs in a loop while the main thread records 400 packs and now
 * and then reads the counters. The main thread then sets done, joins the writer and compares row
 * counts with what each side believes it committed.
 */
#include "core/operational/counters.h"
#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using records_test::RecordsTest;

class Concurrency : public RecordsTest {};

// The durable print store writes the same file through its own connection. Packs recorded
// meanwhile must wait for its write lock instead of failing, and none may be lost.
TEST_F(Concurrency, RecordPack_SurvivesAnotherConnectionWritingTheFile) {
    auto other = operational::open_operational_db(dir_.path());
    ASSERT_TRUE(other) << other.error().text;
    std::atomic<bool> done{false};
    std::atomic<int> foreign_commits{0};
    // A plain string is enough, since the main thread reads it only after join().
    std::string writer_error;
    std::jthread writer([&] {
        for (int i = 0; !done.load(); ++i) {
            // Immediate takes the write lock at begin, not at the first write, so it is held
            // through the insert and the sleep until the commit.
            auto tx = sqlite::Transaction::begin(*other, sqlite::Begin::Immediate);
            if (!tx) {
                writer_error = tx.error().text;
                return;
            }
            auto s = other->exec(
                "INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
                "protocol, connection, fingerprint, config_json, action_kind, action_json, "
                "payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('job-" +
                std::to_string(i) +
                "', 'queued', 'p', 'tcp:127.0.0.1:9100', 'zpl', 'tcp', 'f', '{}', 'raw', '{}', "
                "x'00', 1, 1, 1)");
            // Hold the write lock for a moment, as a store writing a real payload does.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!s || !tx->commit()) {
                writer_error = s ? "commit failed" : s.error().text;
                return;
            }
            // Counted only after a successful commit, so it must equal the number of job rows at
            // the end.
            ++foreign_commits;
            std::this_thread::yield();
        }
    });

    constexpr int kPacks = 400;
    int failures = 0;
    for (int i = 0; i < kPacks; ++i) {
        // Even packs go to product 7 and odd ones to 8, which is why two boxes are expected though
        // both use the number B.
        auto r = operational::record_pack(db(), pack(std::to_string(i), "B", 7 + i % 2), {});
        if (!r) {
            ++failures;
            // Records the failure without leaving the test, so the loop still reaches the line
            // that stops the writer.
            ADD_FAILURE() << "pack " << i << ": " << r.error().text;
        }
        if (i % 20 == 0) {
            auto c = operational::get_latest_counters(db(), std::nullopt);
            if (!c) ADD_FAILURE() << "counters: " << c.error().text;
        }
    }
    // Must come before join(): without an error the writer loops until it sees this flag, and
    // join() would never return.
    done = true;
    writer.join();
    EXPECT_EQ(writer_error, "");
    EXPECT_EQ(failures, 0);
    // With no foreign commit the two connections would never have competed, and the other checks
    // would prove little.
    EXPECT_GT(foreign_commits.load(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), kPacks);
    EXPECT_EQ(scalar("SELECT total_units FROM operational_totals"), kPacks);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boxes"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM printer_delivery_jobs"), foreign_commits.load());
}

}  // namespace
