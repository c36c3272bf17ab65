// What the print store keeps of its history: the printer data of its newest accepted jobs only,
// in count and in bytes, across a restart; every job that is not accepted keeps its data; the
// queue's summary counts a store an earlier version filled, and every change after; the list
// without a filter is the newest jobs of every state.

#include "core/operational/database.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/print_action.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace printer;
using namespace printer::durable;
using namespace printer_test;

class PrintHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = wal_database(dir.path());
        reopen();
    }
    void reopen() {
        store.reset();
        auto s = open_store(db);
        ASSERT_TRUE(s) << s.error().text;
        store = *s;
    }
    std::string reg(Bytes payload) {
        const auto c = config({{"id", "p1"}, {"connection", "tcp"}, {"ip", "10.0.0.5"}});
        RawAction a{std::move(payload)};
        auto r = register_job(*store, c, physical_key(c), job_fingerprint(a), a);
        EXPECT_TRUE(r) << (r ? "" : r.error().text);
        return r && r->is_new() ? r->job_id() : std::string();
    }
    std::string accepted(Bytes payload) {
        const auto id = reg(std::move(payload));
        EXPECT_TRUE(mark_sending(*store, id).value_or(false));
        PrintReceipt r;
        r.printer_id = "p1";
        r.delivery_state = "transport-accepted";
        r.confirmation_mode = "transport-write";
        EXPECT_TRUE(mark_accepted(*store, id, r));
        return id;
    }
    // "kept" when load_job brings the job's own bytes back, else the error it gives.
    std::string loaded(const std::string& id, const Bytes& payload) {
        auto job = load_job(*store, id);
        if (!job) return job.error().text;
        const auto* raw = std::get_if<RawAction>(&job->action);
        return raw && raw->data == payload ? "kept" : "other bytes";
    }
    static Bytes label(std::size_t n) { return bytes("^XA^FDlabel " + std::to_string(n) + "^XZ"); }
    // `stored` jobs as an earlier version left them, every one with its data (`payload`, an SQL
    // expression of the job's number i), a second apart, job i named old_id(i); the first one
    // failed, the second one's fate unknown, the others accepted.
    void earlier_version_store(std::size_t stored, const std::string& payload) {
        const auto model = reg(label(0));
        const std::string before =
            "created_at_ms - (" + std::to_string(stored + 1) + " - i) * 1000";
        exec_sql(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(stored) +
                         ") INSERT INTO printer_delivery_jobs (job_id, state, printer_id, "
                         "physical_key, protocol, connection, fingerprint, config_json, "
                         "action_kind, action_json, payload, payload_bytes, created_at_ms, "
                         "updated_at_ms) SELECT printf('%08x-0000-4000-8000-000000000000', i), "
                         "CASE i WHEN 1 THEN 'failed' WHEN 2 THEN 'uncertain' ELSE 'accepted' "
                         "END, printer_id, physical_key, protocol, connection, fingerprint, "
                         "config_json, action_kind, action_json, " +
                         payload + ", length(" + payload + "), " + before + ", " + before +
                         " FROM printer_delivery_jobs, n WHERE job_id = '" + model + "'");
        exec_sql(db, "DELETE FROM printer_delivery_jobs WHERE job_id = '" + model + "'");
        reopen();
    }
    static std::string old_id(std::size_t i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08zx-0000-4000-8000-000000000000", i);
        return std::string(id);
    }
    // The accepted jobs that hold their data.
    std::size_t holding() {
        return std::stoul(query_text(db,
                                     "SELECT COUNT(*) FROM printer_delivery_jobs WHERE state = "
                                     "'accepted' AND length(payload) > 0"));
    }

    support::TempDir dir;
    std::filesystem::path db;
    std::shared_ptr<DurableStore> store;
};

TEST_F(PrintHistoryTest, OnlyTheNewestAcceptedJobsKeepTheirPrinterDataAcrossARestart) {
    // Labels that did not reach a printer for sure keep theirs, however old.
    const auto failed = reg(label(0));
    ASSERT_TRUE(mark_terminal(*store, failed, JobState::Queued, JobState::Failed, "refused"));
    const auto uncertain = reg(label(1));
    ASSERT_TRUE(mark_sending(*store, uncertain).value_or(false));
    ASSERT_TRUE(
        mark_terminal(*store, uncertain, JobState::Sending, JobState::Uncertain, "no answer"));

    const std::size_t first_run = kKeptPayloadJobs + kPayloadsDroppedTogether;
    std::vector<std::string> ids;
    for (std::size_t n = 0; n < first_run; ++n) ids.push_back(accepted(label(n)));
    const auto gone =
        "load durable print job: the printer data of job " + ids[0] + " is no longer kept";
    EXPECT_EQ(loaded(ids[0], label(0)), gone);
    EXPECT_EQ(loaded(ids[kPayloadsDroppedTogether - 1], label(kPayloadsDroppedTogether - 1)),
              "load durable print job: the printer data of job " +
                  ids[kPayloadsDroppedTogether - 1] + " is no longer kept");
    EXPECT_EQ(loaded(ids[kPayloadsDroppedTogether], label(kPayloadsDroppedTogether)), "kept");
    EXPECT_EQ(loaded(ids.back(), label(first_run - 1)), "kept");
    EXPECT_EQ(loaded(failed, label(0)), "kept");
    EXPECT_EQ(loaded(uncertain, label(1)), "kept");
    EXPECT_TRUE(retry_job(*store, failed));
    // The job's row stays, with the size its data had.
    EXPECT_EQ(query_text(db,
                         "SELECT state || ' ' || payload_bytes || ' ' || length(payload) FROM "
                         "printer_delivery_jobs WHERE job_id = '" +
                             ids[0] + "'"),
              "accepted " + std::to_string(label(0).size()) + " 0");

    // The next run finds the kept ones again: its labels take the place of the oldest of them.
    reopen();
    for (std::size_t n = first_run; n < first_run + kPayloadsDroppedTogether; ++n)
        ids.push_back(accepted(label(n)));
    const std::size_t oldest_kept = 2 * kPayloadsDroppedTogether;
    EXPECT_NE(loaded(ids[oldest_kept - 1], label(oldest_kept - 1)), "kept");
    EXPECT_EQ(loaded(ids[oldest_kept], label(oldest_kept)), "kept");
    EXPECT_EQ(query_text(db,
                         "SELECT COUNT(*) FROM printer_delivery_jobs WHERE state = "
                         "'accepted' AND length(payload) > 0"),
              std::to_string(kKeptPayloadJobs));
}

TEST_F(PrintHistoryTest, TheKeptPrinterDataStaysWithinItsBytes) {
    // Five of the largest labels a job may carry hold more than the store keeps.
    const std::size_t largest = kMaxJobBytes;
    std::vector<std::string> ids;
    for (std::size_t n = 0; n < 5; ++n) ids.push_back(accepted(Bytes(largest, 'A' + n)));
    EXPECT_NE(loaded(ids[0], Bytes(largest, 'A')), "kept");
    for (std::size_t n = 1; n < 5; ++n)
        EXPECT_EQ(loaded(ids[n], Bytes(largest, 'A' + n)), "kept") << n;
    EXPECT_LE(std::stoll(query_text(db, "SELECT SUM(length(payload)) FROM printer_delivery_jobs")),
              kKeptPayloadBytes);
}

// An earlier version kept the data of every accepted job: the older ones lose theirs a bounded
// step at every acceptance until only the kept ones hold it; a job accepted in this run keeps
// its own however old, and one that is not accepted keeps its own.
TEST_F(PrintHistoryTest, AStoreAnEarlierVersionFilledLosesItsOlderPrinterDataInBoundedSteps) {
    const std::size_t older = 300;
    const std::size_t stored = kKeptPayloadJobs + older;
    // Rows as that version left them, every one with its data, a second apart; the first one
    // failed, the second one's fate unknown.
    earlier_version_store(stored, "CAST('^XA^FDlabel ' || i || '^XZ' AS BLOB)");
    ASSERT_EQ(holding(), stored - 2);

    // The first acceptance is the oldest job's retry: accepted now, it is one of the kept ones.
    const auto retried = old_id(1);
    ASSERT_TRUE(retry_job(*store, retried));
    ASSERT_TRUE(mark_sending(*store, retried).value_or(false));
    PrintReceipt r;
    r.printer_id = "p1";
    r.delivery_state = "transport-accepted";
    r.confirmation_mode = "transport-write";
    ASSERT_TRUE(mark_accepted(*store, retried, r));
    EXPECT_EQ(holding(), stored - 2 + 1 - kOlderPayloadsDroppedTogether);
    std::size_t accepted_now = 1;
    while (accepted_now * kOlderPayloadsDroppedTogether < older) {
        accepted(label(stored + accepted_now));
        ++accepted_now;
    }
    EXPECT_EQ(holding(), kKeptPayloadJobs + accepted_now);
    EXPECT_EQ(loaded(retried, label(1)), "kept");
    EXPECT_EQ(loaded(old_id(2), label(2)), "kept");
    EXPECT_EQ(loaded(old_id(older + 1), label(older + 1)), "kept");
    EXPECT_EQ(
        loaded(old_id(older), label(older)),
        "load durable print job: the printer data of job " + old_id(older) + " is no longer kept");
    // Every row keeps the size its data had.
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM printer_delivery_jobs WHERE payload_bytes = 0"),
              "0");
}

// The step clears no more bytes than its bound, one job's at least, whatever the size of each.
TEST_F(PrintHistoryTest, AStepOfTheEarlierVersionsDataStaysWithinItsBytes) {
    const std::size_t large = 4, stored = kKeptPayloadJobs + 2 + large;
    const std::int64_t each = kOlderPayloadBytesDroppedTogether / 2 + 1;
    earlier_version_store(stored, "CASE WHEN i > 2 AND i <= " + std::to_string(2 + large) +
                                      " THEN zeroblob(" + std::to_string(each) +
                                      ") ELSE CAST('^XA^FDlabel ' || i || '^XZ' AS BLOB) END");
    for (const std::size_t left : {2u, 0u}) {
        accepted(label(stored + left));
        EXPECT_EQ(std::stoul(query_text(db,
                                        "SELECT COUNT(*) FROM printer_delivery_jobs WHERE "
                                        "length(payload) = " +
                                            std::to_string(each))),
                  left);
    }
    EXPECT_EQ(holding(), kKeptPayloadJobs + 2);
}

// Rows an earlier version stored, with no count kept of them, are counted at the first open;
// from then on every insert, change of state and delete is counted, whichever connection
// makes it.
TEST(PrintHistory, TheSummaryCountsWhatAnEarlierVersionStoredAndEveryChangeAfter) {
    support::TempDir dir;
    {
        auto conn = operational::open_operational_db(dir.path());
        ASSERT_TRUE(conn) << conn.error().text;
        const std::string now = std::to_string(now_ms());
        std::string rows;
        for (const auto& [n, state] : std::vector<std::pair<int, std::string>>{
                 {1, "accepted"}, {2, "accepted"}, {3, "failed"}, {4, "queued"}}) {
            rows +=
                "INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
                "protocol, connection, fingerprint, config_json, action_kind, action_json, "
                "payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('j" +
                std::to_string(n) + "', '" + state +
                "', 'p1', 'k', 'zpl', 'tcp', '0', '{}', 'raw', '{}', x'00', 1, " + now + ", " +
                now + ");";
        }
        ASSERT_TRUE(conn->exec(rows));
    }
    const auto db = dir.path() / operational::kDatabaseFileName;
    auto store = open_store(db);
    ASSERT_TRUE(store) << store.error().text;
    const auto counts = [&] {
        auto s = summarize(**store);
        EXPECT_TRUE(s) << (s ? "" : s.error().text);
        return s ? std::to_string(s->queued) + " " + std::to_string(s->accepted) + " " +
                       std::to_string(s->failed) + " " + std::to_string(s->cancelled) + " " +
                       std::to_string(s->total)
                 : std::string();
    };
    EXPECT_EQ(counts(), "1 2 1 0 4");
    exec_sql(db, "UPDATE printer_delivery_jobs SET state = 'cancelled' WHERE job_id = 'j4'");
    exec_sql(db, "DELETE FROM printer_delivery_jobs WHERE job_id = 'j1'");
    EXPECT_EQ(counts(), "0 1 1 1 3");
    // A second open counts nothing twice.
    store->reset();
    store = open_store(db);
    ASSERT_TRUE(store) << store.error().text;
    EXPECT_EQ(counts(), "0 1 1 1 3");
}

TEST_F(PrintHistoryTest, TheListWithoutAFilterIsTheNewestJobsOfEveryState) {
    // Created apart in time, their states mixed; two made in the same millisecond.
    std::vector<std::string> ids;
    for (std::size_t n = 0; n < 6; ++n) ids.push_back(reg(label(n)));
    ASSERT_TRUE(mark_terminal(*store, ids[1], JobState::Queued, JobState::Failed, "refused"));
    ASSERT_TRUE(cancel_job(*store, ids[3]));
    ASSERT_TRUE(mark_sending(*store, ids[4]).value_or(false));
    const std::int64_t created[] = {100, 500, 300, 400, 400, 200};
    for (std::size_t n = 0; n < 6; ++n)
        exec_sql(db, "UPDATE printer_delivery_jobs SET created_at_ms = " +
                         std::to_string(created[n]) + " WHERE job_id = '" + ids[n] + "'");
    auto listed = list_jobs(*store, std::nullopt, 4);
    ASSERT_TRUE(listed) << listed.error().text;
    std::vector<std::string> order;
    for (const auto& job : *listed) order.push_back(job.job_id);
    EXPECT_EQ(order, (std::vector<std::string>{ids[1], ids[4], ids[3], ids[2]}));
}

}  // namespace
