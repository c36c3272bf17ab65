// What the print store keeps of its history: the queue's summary counts a store an earlier
// version filled, and every change after; the list without a filter is the newest jobs of every
// state.

#include "core/operational/database.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable/store.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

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
    static Bytes label(std::size_t n) { return bytes("^XA^FDlabel " + std::to_string(n) + "^XZ"); }

    support::TempDir dir;
    std::filesystem::path db;
    std::shared_ptr<DurableStore> store;
};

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
