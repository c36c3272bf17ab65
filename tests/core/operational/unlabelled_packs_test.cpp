// Which packs of this run the list of packs without a label shows: those the station knows get no
// label job by themselves (their page went away before the label was sent, or a page went away
// and their grace passed), each with that reason, unless a job of theirs started; never one whose
// label is still on its way.

#include "core/operational/unlabelled_packs.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using records_test::RecordsTest;

class UnsentLabels : public RecordsTest {
  protected:
    void job(const std::string& state, const std::string& key) {
        sql("INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('" +
            key + "', '" + state + "', 'p', 'tcp:h:1', 'zpl', 'tcp', '" + key +
            "', 'f', '{}', 'raw', '{}', x'00', 1, 1, 1)");
    }
    // Number → "label_unsent" (or "" when null) of every listed pack.
    std::map<std::string, std::string> listed(const operational::RunStart& run,
                                              const operational::UnsentLabels& unsent) {
        auto rows = operational::unlabelled_packs(db(), run, unsent);
        EXPECT_TRUE(rows) << rows.error().text;
        std::map<std::string, std::string> out;
        if (!rows) return out;
        for (const auto& row : *rows) {
            const auto& why = row["label_unsent"];
            out[row["number"].get<std::string>()] = why.is_null() ? "" : why.get<std::string>();
        }
        return out;
    }
};

TEST_F(UnsentLabels, APackOfThisRunIsListedOnceItsPageIsGoneOrItsGraceIsOver) {
    const auto earlier = record(pack("E-1", "B1")).pack_id;
    auto run = operational::read_run_start(db());
    ASSERT_TRUE(run) << run.error().text;
    ASSERT_EQ(run->last_pack_id, earlier);

    const auto on_its_way = record(pack("W-1", "B1")).pack_id;
    const auto left = record(pack("L-1", "B1")).pack_id;
    const auto left_labelled = record(pack("L-2", "B1")).pack_id;
    const auto left_under_way = record(pack("L-3", "B1")).pack_id;
    const auto old = record(pack("O-1", "B1")).pack_id;
    const auto old_labelled = record(pack("O-2", "B1")).pack_id;
    const auto left_failed = record(pack("L-4", "B1")).pack_id;
    job("accepted", "record-pack:" + std::to_string(left_labelled));
    job("sending", "record-pack:" + std::to_string(left_under_way));
    job("accepted", "record-pack:" + std::to_string(old_labelled));
    job("failed", "record-pack:" + std::to_string(left_failed));

    // Before any page is known gone only what a stopped station left and a failed job are
    // listed: the labels of this run are on their way.
    EXPECT_EQ(listed(*run, {}), (std::map<std::string, std::string>{{"E-1", ""}, {"L-4", ""}}));

    const operational::UnsentLabels gone{{left, left_labelled, left_under_way, left_failed},
                                         {old, old_labelled}};
    EXPECT_EQ(listed(*run, gone),
              (std::map<std::string, std::string>{
                  {"E-1", ""}, {"L-1", "page-closed"}, {"L-4", ""}, {"O-1", "overdue"}}));
    (void)on_its_way;

    // A pack a page left gets its label from the list: no longer listed; one dismissed is not
    // listed either.
    job("accepted", "record-pack:" + std::to_string(left));
    ASSERT_TRUE(operational::dismiss_unlabelled_pack(db(), old));
    EXPECT_EQ(listed(*run, gone), (std::map<std::string, std::string>{{"E-1", ""}, {"L-4", ""}}));

    // After a restart every pack without a job is what a stopped station left.
    auto next = operational::read_run_start(db());
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(listed(*next, {}),
              (std::map<std::string, std::string>{{"E-1", ""}, {"L-4", ""}, {"W-1", ""}}));
}

}  // namespace
