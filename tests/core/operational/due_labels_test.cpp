// The ledger of owed labels on a real SQLite file: a pack's label is owed in the transaction that
// records the pack and a box's in the one that closes it, so either commits or rolls back with its
// record; an owed label is settled by a printer accepting a job of its key or of a repeat of it
// (either station's), by the operator declining it, and by its item's deletion, and by nothing
// else.

#include "core/operational/due_labels.h"
#include "core/operational/boxes.h"
#include "core/operational/unlabelled_packs.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using records_test::RecordsTest;

class DueLabels : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // Cheese (7) has a box label; Butter (8) has none.
        sql("INSERT INTO labels (id, name, structure) VALUES (30, 'Box', '{}')");
        sql("UPDATE nomenclature SET templates_box_label = 30 WHERE id = 7");
        sql("UPDATE nomenclature SET templates_box_label = 31 WHERE id = 8");
    }

    // Records a pack as the web road does: its label owed, its box closed and owed when full.
    common::Result<operational::RecordPackResult> record_owed(
        const operational::RecordPackPayload& p, bool fail_after = false) {
        return operational::record_pack(
            db(), p, {},
            [&](sqlite::Connection& conn,
                const operational::RecordPackResult& r) -> common::Status {
                if (auto s = operational::owe_pack_label(conn, r.pack_id, p.request_key, "run-1");
                    !s)
                    return s;
                auto full = operational::close_box_when_full(conn, r.box_id);
                if (!full) return common::Status(std::unexpected(full.error()));
                if (*full) {
                    auto owed =
                        operational::owe_box_label(conn, (*full)->id, p.request_key, "run-1");
                    if (!owed) return common::Status(std::unexpected(owed.error()));
                }
                if (fail_after) return common::fail("disk went away");
                return common::ok();
            });
    }
    operational::RecordPackResult owed(const std::string& number, std::int64_t product = 7) {
        auto p = pack(number, "B1", product);
        p.request_key = "key-" + number;
        auto r = record_owed(p);
        EXPECT_TRUE(r) << r.error().text;
        return r ? *r : operational::RecordPackResult{};
    }
    // "due" while owed, else how it was settled; "none" when never owed.
    std::string standing(const std::string& key) {
        auto due = operational::due_label(db(), key);
        EXPECT_TRUE(due) << due.error().text;
        if (!due || !*due) return "none";
        return (*due)->settled.value_or("due");
    }
    void job(const std::string& key, const std::string& state,
             const std::string& printer = "tcp:h:1") {
        static int n = 0;
        const std::string id = "job-" + std::to_string(++n);
        sql("INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('" +
            id + "', 'sending', 'p', '" + printer + "', 'zpl', 'tcp', '" + key +
            "', 'f', '{}', 'raw', '{}', x'00', 1, 1, 1)");
        // Every state is reached by an update, as the store moves a job.
        sql("UPDATE printer_delivery_jobs SET state = '" + state + "' WHERE job_id = '" + id + "'");
    }
};

TEST_F(DueLabels, APackAndTheBoxItFillsOweTheirLabelsWithTheirRecordOrNotAtAll) {
    // Cheese closes its box at 3 packs.
    const auto first = owed("P-1");
    const auto second = owed("P-2");
    EXPECT_EQ(standing(operational::pack_label_key(first.pack_id)), "due");
    EXPECT_EQ(standing(operational::box_label_key(first.box_id)), "none");

    // The record that would fill the box fails after everything was written: nothing of it stays,
    // neither the pack, nor the close, nor either owed label.
    auto third = pack("P-3", "B1");
    third.request_key = "key-P-3";
    ASSERT_FALSE(record_owed(third, true));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 2);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = " + std::to_string(first.box_id)), "Open");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM due_labels"), 2);

    auto filled = record_owed(third);
    ASSERT_TRUE(filled) << filled.error().text;
    EXPECT_EQ(standing(operational::pack_label_key(filled->pack_id)), "due");
    EXPECT_EQ(standing(operational::box_label_key(first.box_id)), "due");
    // The filled box's label names the record that closed it.
    EXPECT_EQ(text("SELECT request_key FROM due_labels WHERE label_key = '" +
                   operational::box_label_key(first.box_id) + "'"),
              "key-P-3");
    (void)second;

    // A box whose product's box label does not exist owes none.
    const auto butter = owed("B-1", 8);
    ASSERT_TRUE(owed("B-2", 8).pack_id > 0);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = " + std::to_string(butter.box_id)),
              "Closed");
    EXPECT_EQ(standing(operational::box_label_key(butter.box_id)), "none");
}

TEST_F(DueLabels, TheCloseButtonOwesTheBoxLabelInItsOwnTransaction) {
    const auto packed = owed("C-1");
    const auto owe = [](sqlite::Connection& conn, const operational::ClosedBox& box) {
        auto owed = operational::owe_box_label(conn, box.id, std::nullopt, "run-1");
        if (!owed) return common::Status(std::unexpected(owed.error()));
        return common::ok();
    };
    // A close whose label cannot be owed does not close.
    auto refused = operational::close_box_with_its_packs(
        db(), packed.box_id, [](sqlite::Connection&, const operational::ClosedBox&) {
            return common::fail("disk went away");
        });
    ASSERT_FALSE(refused);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = " + std::to_string(packed.box_id)), "Open");
    EXPECT_EQ(standing(operational::box_label_key(packed.box_id)), "none");

    auto closed = operational::close_box_with_its_packs(db(), packed.box_id, owe);
    ASSERT_TRUE(closed && *closed) << (closed ? "not open" : closed.error().text);
    EXPECT_EQ(standing(operational::box_label_key(packed.box_id)), "due");
}

TEST_F(DueLabels, AnOwedLabelIsSettledOnlyByItsPrintARepeatADeclineOrItsDeletion) {
    struct Case {
        const char* name;
        // What happens to pack `id` (and box `box`): jobs by key template ("%" is the id).
        std::vector<std::pair<std::string, std::string>> jobs;
        const char* settled;
    };
    const Case cases[] = {
        {"printed", {{"record-pack:%", "accepted"}}, "printed"},
        {"printed on a second printer",
         {{"record-pack:%", "failed"}, {"record-pack:%", "accepted"}},
         "printed"},
        {"a repeat printed", {{"record-repeat:%:n1", "accepted"}}, "printed"},
        {"the native station printed it", {{"native-pack:%", "accepted"}}, "printed"},
        {"a native repeat", {{"native-repeat:%:n2", "accepted"}}, "printed"},
        {"failed, not one byte sent", {{"record-pack:%", "failed"}}, "due"},
        {"may be on paper", {{"record-pack:%", "uncertain"}}, "due"},
        {"on its way", {{"record-pack:%", "sending"}}, "due"},
        {"cancelled", {{"record-pack:%", "cancelled"}}, "due"},
        {"another pack's label",
         {{"record-pack:9%", "accepted"}, {"record-repeat:9%:x", "accepted"}},
         "due"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto r = owed("S-" + std::to_string(++n), 8);
        for (const auto& [key, state] : c.jobs) {
            std::string filled = key;
            filled.replace(filled.find('%'), 1, std::to_string(r.pack_id));
            job(filled, state);
        }
        EXPECT_EQ(standing(operational::pack_label_key(r.pack_id)), c.settled) << c.name;
    }

    const auto declined = owed("D-1", 8);
    ASSERT_TRUE(operational::decline_label(db(), operational::pack_label_key(declined.pack_id)));
    EXPECT_EQ(standing(operational::pack_label_key(declined.pack_id)), "declined");
    // Declined stays declined: a later print does not rewrite it.
    job(operational::pack_label_key(declined.pack_id), "accepted");
    EXPECT_EQ(standing(operational::pack_label_key(declined.pack_id)), "declined");

    const auto deleted = owed("X-1");
    ASSERT_TRUE(operational::delete_pack(db(), deleted.pack_id));
    EXPECT_EQ(standing(operational::pack_label_key(deleted.pack_id)), "deleted");

    // A box: its label, its repeat, the native station's, a decline and its deletion.
    const auto boxed = [&](const std::string& number) {
        owed(number + "a");
        owed(number + "b");
        return owed(number + "c").box_id;
    };
    const auto printed = boxed("K1");
    job(operational::box_label_key(printed), "accepted");
    EXPECT_EQ(standing(operational::box_label_key(printed)), "printed");
    const auto repeated = boxed("K2");
    job("record-box-repeat:" + std::to_string(repeated) + ":r", "accepted");
    EXPECT_EQ(standing(operational::box_label_key(repeated)), "printed");
    const auto native = boxed("K3");
    job("native-box:" + std::to_string(native), "accepted");
    EXPECT_EQ(standing(operational::box_label_key(native)), "printed");
    const auto box_declined = boxed("K4");
    ASSERT_TRUE(operational::decline_label(db(), operational::box_label_key(box_declined)));
    EXPECT_EQ(standing(operational::box_label_key(box_declined)), "declined");
    const auto box_deleted = boxed("K5");
    ASSERT_TRUE(operational::delete_box(db(), box_deleted));
    EXPECT_EQ(standing(operational::box_label_key(box_deleted)), "deleted");

    EXPECT_FALSE(operational::decline_label(db(), "record-repeat:1:x"));
    EXPECT_FALSE(operational::decline_label(db(), "record-box:0"));
}

// What the list of owed labels shows, and why: only what is owed and not on its way, packs and
// boxes, each with its reason, the request key that owed it and whether it is of this run.
TEST_F(DueLabels, TheListShowsEveryOwedLabelNotOnItsWayWithItsReason) {
    // A pack of the days before the ledger, with no label job: what a stopped station left. The
    // first open of a database with such packs writes them into the ledger, once.
    record(pack("E-1", "B0", 8));
    sql("DELETE FROM due_labels_backfill");
    reopen();
    const auto unsent = owed("L-1");
    const auto failed = owed("L-2");
    const auto filling = owed("L-3");  // fills and closes the box
    const auto uncertain = owed("L-4");
    const auto under_way = owed("L-5");
    const auto printed = owed("L-6");
    job(operational::pack_label_key(failed.pack_id), "failed");
    job(operational::pack_label_key(uncertain.pack_id), "uncertain");
    job(operational::pack_label_key(under_way.pack_id), "queued");
    job(operational::pack_label_key(printed.pack_id), "accepted");
    job(operational::pack_label_key(filling.pack_id), "accepted");

    auto listed = [&](std::string_view run) {
        auto rows = operational::unlabelled_packs(db(), run);
        EXPECT_TRUE(rows) << rows.error().text;
        std::map<std::string, std::string> out;
        if (!rows) return out;
        for (const auto& row : (*rows)["labels"]) {
            std::string why;
            for (const char* field :
                 {"label_refusal", "label_failure", "label_uncertain", "label_unsent"}) {
                if (!row[field].is_null()) why = field;
            }
            if (row["this_run"].get<bool>()) why += "+run";
            const auto& key = row["request_key"];
            out[row["kind"].get<std::string>() + " " + row["number"].get<std::string>() + " " +
                (key.is_null() ? "-" : key.get<std::string>())] = why;
        }
        return out;
    };
    const auto box = text("SELECT number FROM boxes WHERE id = " + std::to_string(filling.box_id));
    // L-6 fills the second box.
    const auto second =
        text("SELECT number FROM boxes WHERE id = " + std::to_string(printed.box_id));
    EXPECT_EQ(listed("run-1"), (std::map<std::string, std::string>{
                                   {"pack L-1 key-L-1", "label_unsent+run"},
                                   {"pack L-2 key-L-2", "label_failure+run"},
                                   {"pack L-4 key-L-4", "label_uncertain+run"},
                                   {"box " + box + " key-L-3", "label_unsent+run"},
                                   {"box " + second + " key-L-6", "label_unsent+run"},
                                   {"pack E-1 -", ""},
                               }));
    // In a later run of the station nothing is "not sent": the station was stopped.
    EXPECT_EQ(listed("run-2"), (std::map<std::string, std::string>{
                                   {"pack L-1 key-L-1", ""},
                                   {"pack L-2 key-L-2", "label_failure"},
                                   {"pack L-4 key-L-4", "label_uncertain"},
                                   {"box " + box + " key-L-3", ""},
                                   {"box " + second + " key-L-6", ""},
                                   {"pack E-1 -", ""},
                               }));
    // A refused label is listed with its refusal, and gets no job by itself.
    ASSERT_TRUE(operational::note_pack_label_refusal(db(), unsent.pack_id, "template too costly"));
    ASSERT_TRUE(operational::note_box_label_refusal(db(), filling.box_id, "box template refused"));
    const auto refused = listed("run-1");
    EXPECT_EQ(refused.at("pack L-1 key-L-1"), "label_refusal+run");
    EXPECT_EQ(refused.at("box " + box + " key-L-3"), "label_refusal+run");
    // Declined, printed or deleted: listed no more.
    ASSERT_TRUE(operational::dismiss_unlabelled_pack(db(), unsent.pack_id));
    ASSERT_TRUE(operational::decline_label(
        db(), "record-pack:" + std::to_string(scalar("SELECT id FROM pack WHERE number = 'E-1'"))));
    job(operational::box_label_key(filling.box_id), "accepted");
    ASSERT_TRUE(operational::delete_box(db(), uncertain.box_id));
    EXPECT_EQ(listed("run-1"),
              (std::map<std::string, std::string>{{"pack L-2 key-L-2", "label_failure+run"}}));
}

}  // namespace
