// What the station owes, and why, as every screen of both front ends reads it, on a real SQLite
// file: a label that may be on paper stays so through failed retries and its answer is kept; an
// owed label is listed however old and however many; a cancel settles nothing; the native
// station's box repeats and pallet sheets settle their labels; a ledger of an earlier form is
// rebuilt with its rows; the labels owed before the ledger are written into it once.

#include "core/operational/owed_labels.h"
#include "core/operational/due_labels.h"
#include "core/operational/unlabelled_packs.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using operational::LabelOrigin;
using operational::OwedStanding;
using records_test::RecordsTest;

class OwedLabels : public RecordsTest {
  protected:
    // A pack of Butter (no box closes before 2) recorded by the native road, its label owed.
    std::int64_t native_pack(const std::string& number) {
        std::int64_t id = 0;
        auto r = operational::record_pack(
            db(), pack(number, "NB", 8), {}, {},
            [&](sqlite::Connection& conn, const operational::RecordPackResult& recorded) {
                id = recorded.pack_id;
                return operational::owe_native_label(conn, "pack", recorded.pack_id);
            });
        EXPECT_TRUE(r) << r.error().text;
        return id;
    }
    // A job of `key` moved to each state of `states` in turn, as the store moves one.
    void job(const std::string& key, std::initializer_list<const char*> states,
             const std::string& error = "printer said no") {
        const std::string id = "job-" + std::to_string(++jobs_);
        sql("INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) VALUES ('" +
            id + "', 'queued', 'p', 'tcp:h:1', 'zpl', 'tcp', '" + key +
            "', 'f', '{}', 'raw', '{}', x'00', 1, 1, 1)");
        for (const char* state : states)
            sql("UPDATE printer_delivery_jobs SET state = '" + std::string(state) +
                "', last_error = '" + error + "' WHERE job_id = '" + id + "'");
    }
    operational::OwedLabels owed(operational::OwedQuery query = {}) {
        auto listed = operational::owed_labels(db(), query);
        EXPECT_TRUE(listed) << listed.error().text;
        return listed ? *listed : operational::OwedLabels{};
    }
    std::optional<operational::OwedLabel> label(const std::string& key) {
        auto lock = db().lock();
        EXPECT_TRUE(lock);
        auto found = operational::owed_label(lock->connection(), key);
        EXPECT_TRUE(found) << found.error().text;
        return found ? *found : std::nullopt;
    }
    int jobs_ = 0;
};

// A stop cut the label (it may be on paper); its asked second copy fails, not one byte sent, and
// so does every further try: it is still "may be on paper", so its next print is asked as a
// second copy, never sent as a first label. The answer "no copy" is kept apart from no answer,
// until a later job of it may be on paper again.
TEST_F(OwedLabels, ALabelThatMayBeOnPaperStaysSoThroughEveryFailedRetry) {
    const auto id = native_pack("N-1");
    const std::string key = operational::pack_label_key(id);
    const std::string own = "native-pack:" + std::to_string(id);
    job(own, {"sending", "uncertain"}, "process stopped while delivery was in progress");
    ASSERT_TRUE(label(key));
    EXPECT_EQ(label(key)->standing, OwedStanding::may_be_on_paper);
    EXPECT_EQ(label(key)->origin, LabelOrigin::native);
    EXPECT_EQ(label(key)->number, "N-1");
    EXPECT_EQ(label(key)->product_name, "Butter");

    // The retry of that job fails on connect; then a repeat of it fails as well.
    sql("UPDATE printer_delivery_jobs SET state = 'queued', last_error = NULL WHERE "
        "idempotency_key = '" +
        own + "'");
    EXPECT_EQ(label(key)->standing, OwedStanding::on_its_way);
    sql("UPDATE printer_delivery_jobs SET state = 'failed', last_error = 'connection refused' "
        "WHERE idempotency_key = '" +
        own + "'");
    job("native-repeat:" + std::to_string(id) + ":r1", {"failed"}, "connection refused");
    const auto after = label(key);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->standing, OwedStanding::may_be_on_paper);
    EXPECT_TRUE(after->may_be_on_paper);
    EXPECT_EQ(after->job->key, "native-repeat:" + std::to_string(id) + ":r1");
    EXPECT_TRUE(after->waits_for_operator());

    ASSERT_TRUE(operational::answer_no_copy(db(), key));
    EXPECT_TRUE(label(key)->answered);
    EXPECT_FALSE(label(key)->waits_for_operator());
    EXPECT_EQ(owed({.answered = false}).total, 0u);
    EXPECT_EQ(owed({.answered = true}).total, 1u);
    // Printed again and cut again: asked again.
    job("native-repeat:" + std::to_string(id) + ":r2", {"sending", "uncertain"});
    EXPECT_FALSE(label(key)->answered);
    EXPECT_EQ(owed({.answered = false}).total, 1u);
    EXPECT_FALSE(operational::answer_no_copy(db(), "native-pack:1"));
}

// However old and however many: a label owed since the day before yesterday is listed, and every
// owed label is, or the list says how many it leaves out. A job cancelled in the queue leaves
// its label owed and listed.
TEST_F(OwedLabels, EveryOwedLabelIsListedHoweverOldAndAListThatStopsShortCountsTheRest) {
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 60; ++i) ids.push_back(native_pack("M-" + std::to_string(i)));
    for (const auto id : ids) job("native-pack:" + std::to_string(id), {"failed"});
    sql("UPDATE due_labels SET created_at = datetime('now', '-3 days')");
    sql("UPDATE pack SET created_at = datetime('now', '-3 days')");
    sql("UPDATE printer_delivery_jobs SET created_at_ms = 1, updated_at_ms = 1");
    job("native-pack:" + std::to_string(ids[0]), {"cancelled"}, "cancelled by operator");

    const auto all = owed({.origin = LabelOrigin::native});
    EXPECT_EQ(all.total, 60u);
    ASSERT_EQ(all.labels.size(), 60u);
    EXPECT_EQ(all.labels.front().number, "M-60");  // newest first
    const auto first = owed({.origin = LabelOrigin::native, .limit = 20, .oldest_first = true});
    EXPECT_EQ(first.total, 60u);
    ASSERT_EQ(first.labels.size(), 20u);
    EXPECT_EQ(first.labels.front().number, "M-1");
    EXPECT_EQ(first.labels.front().standing, OwedStanding::not_printed);
    EXPECT_EQ(first.labels.front().job->state, "cancelled");
    // The web road's list holds none of the native station's labels.
    EXPECT_EQ(owed({.origin = LabelOrigin::web}).total, 0u);

    // The web road's list is every owed label too, not its newest 50.
    for (int i = 1; i <= 55; ++i) {
        auto r = operational::record_pack(
            db(), pack("W-" + std::to_string(i), "WB", 7), {}, {},
            [](sqlite::Connection& conn, const operational::RecordPackResult& recorded) {
                return operational::owe_pack_label(conn, recorded.pack_id, std::nullopt, "run");
            });
        ASSERT_TRUE(r) << r.error().text;
    }
    auto web = operational::unlabelled_packs(db(), "run");
    ASSERT_TRUE(web) << web.error().text;
    std::size_t packs = 0;
    for (const auto& row : (*web)["labels"]) packs += row["kind"] == "pack";
    EXPECT_EQ(packs, 55u);
    EXPECT_EQ((*web)["total"], (*web)["labels"].size());
    // A page of them is the newest ones, with the count of all.
    auto page = operational::unlabelled_packs(db(), "run", 20);
    ASSERT_TRUE(page) << page.error().text;
    ASSERT_EQ((*page)["labels"].size(), 20u);
    EXPECT_EQ((*page)["labels"][0], (*web)["labels"][0]);
    EXPECT_EQ((*page)["labels"][19], (*web)["labels"][19]);
    EXPECT_EQ((*page)["total"], (*web)["total"]);
}

// The native station's labels are settled as the web's are: by a printer accepting the label of
// the item under any of its keys, a box's repeat and a pallet sheet's included.
TEST_F(OwedLabels, TheNativeStationsBoxRepeatsAndPalletSheetsSettleTheirLabels) {
    sql("INSERT INTO pallet (id, number, status) VALUES (41, 'P-41', 'Closed'), (42, 'P-42', "
        "'Closed')");
    sql("INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (51, 41, "
        "'K-51', 'Closed', 7), (52, 41, 'K-52', 'Closed', 7)");
    {
        auto lock = db().lock();
        ASSERT_TRUE(lock);
        for (const auto& [kind, id] :
             {std::pair{"box", 51}, {"box", 52}, {"pallet", 41}, {"pallet", 42}})
            ASSERT_TRUE(operational::owe_native_label(lock->connection(), kind, id));
    }
    EXPECT_EQ(owed().total, 4u);
    job("native-box:51", {"sending", "uncertain"});
    job("native-repeat:box:51:x", {"sending", "accepted"});
    job("native-box:52", {"failed"});
    job("native-pallet:P-41", {"sending", "accepted"});
    job("native-repeat:pallet:P-42:y", {"sending", "uncertain"});
    EXPECT_FALSE(label("record-box:51"));
    EXPECT_FALSE(label("record-pallet:41"));
    ASSERT_TRUE(label("record-box:52"));
    EXPECT_EQ(label("record-box:52")->standing, OwedStanding::not_printed);
    ASSERT_TRUE(label("record-pallet:42"));
    EXPECT_EQ(label("record-pallet:42")->number, "P-42");
    EXPECT_EQ(label("record-pallet:42")->standing, OwedStanding::may_be_on_paper);
    ASSERT_TRUE(operational::decline_label(db(), "record-pallet:42"));
    EXPECT_FALSE(label("record-pallet:42"));
    EXPECT_EQ(text("SELECT settled FROM due_labels WHERE label_key = 'record-pallet:42'"),
              "declined");
}

// A database whose ledger was made before pallet sheets and the native station wrote into it is
// brought to the ledger's form at its next open, its rows kept; once per database, the labels
// owed before the ledger kept them are written into it: the native station's own label jobs of
// the last day that failed or may be on paper, unless a later label of the item was printed.
TEST_F(OwedLabels, AnOlderLedgerIsRebuiltWithItsRowsAndWhatWasOwedBeforeItIsWrittenOnce) {
    const auto kept = native_pack("O-1");
    const auto failed = native_pack("O-2");
    const auto cut = native_pack("O-3");
    const auto reprinted = native_pack("O-4");
    const auto old = native_pack("O-5");
    sql("DELETE FROM due_labels WHERE label_key != 'record-pack:" + std::to_string(kept) + "'");
    sql("UPDATE due_labels SET origin = 'web'");
    // The first form of the table, with its one row.
    sql("ALTER TABLE due_labels RENAME TO newer");
    sql("DROP TRIGGER IF EXISTS due_labels_settled_printed");
    sql("DROP TRIGGER IF EXISTS due_labels_may_be_on_paper");
    sql("CREATE TABLE due_labels (id INTEGER PRIMARY KEY AUTOINCREMENT, label_key TEXT NOT NULL "
        "UNIQUE, kind TEXT NOT NULL CHECK (kind IN ('pack', 'box')), item_id INTEGER NOT NULL, "
        "request_key TEXT, run TEXT NOT NULL DEFAULT '', refusal TEXT, created_at TEXT NOT NULL "
        "DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), settled TEXT CHECK (settled IN "
        "('printed', 'declined', 'deleted')), settled_at TEXT)");
    sql("INSERT INTO due_labels (id, label_key, kind, item_id, request_key, run) SELECT id, "
        "label_key, kind, item_id, 'req', 'run-0' FROM newer");
    sql("DROP TABLE newer");
    sql("DELETE FROM due_labels_backfill");
    const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    const auto jobs = [&](std::int64_t id, std::initializer_list<const char*> states) {
        job("native-pack:" + std::to_string(id), states);
    };
    jobs(failed, {"failed"});
    jobs(cut, {"sending"});
    jobs(reprinted, {"failed"});
    job("native-repeat:" + std::to_string(reprinted) + ":z", {"sending", "accepted"});
    jobs(old, {"failed"});
    sql("UPDATE printer_delivery_jobs SET created_at_ms = " + std::to_string(now_ms - 1000) +
        " WHERE idempotency_key != 'native-pack:" + std::to_string(old) + "'");
    sql("UPDATE printer_delivery_jobs SET created_at_ms = " +
        std::to_string(now_ms - 25LL * 3600 * 1000) +
        " WHERE idempotency_key = 'native-pack:" + std::to_string(old) + "'");

    reopen();
    EXPECT_NE(text("SELECT sql FROM sqlite_master WHERE name = 'due_labels'").find("'pallet'"),
              std::string::npos);
    EXPECT_EQ(text("SELECT request_key || ' ' || run FROM due_labels WHERE label_key = "
                   "'record-pack:" +
                   std::to_string(kept) + "'"),
              "req run-0");
    std::vector<std::string> numbers;
    for (const auto& l : owed({.on_their_way = true, .oldest_first = true}).labels)
        numbers.push_back(l.number + (l.may_be_on_paper ? " on paper?" : ""));
    EXPECT_EQ(numbers, (std::vector<std::string>{"O-1", "O-2", "O-3 on paper?"}));
    // Its triggers are the ledger's: the kept row is settled by its print.
    job("native-pack:" + std::to_string(kept), {"sending", "accepted"});
    EXPECT_FALSE(label(operational::pack_label_key(kept)));

    // Once: what the ledger has since settled or dropped is not written again.
    ASSERT_TRUE(operational::decline_label(db(), operational::pack_label_key(failed)));
    reopen();
    EXPECT_EQ(owed({.on_their_way = true}).total, 1u);
}

// A ledger that checks its kinds and settlements by IN lists, as the version before this one made
// it, is made again at the next open with its checks as OR chains of the same meaning: every row
// with every column, the ids it gave, its index and its triggers are as they were, and its checks
// still refuse what they refused.
TEST_F(OwedLabels, ALedgerCheckedByInListsIsRebuiltWithEverythingItHeld) {
    const auto printed = native_pack("I-1");
    const auto on_paper = native_pack("I-2");
    const auto declined = native_pack("I-3");
    const auto owed_one = native_pack("I-4");
    const auto to_delete = native_pack("I-5");
    job("native-pack:" + std::to_string(printed), {"sending", "accepted"});
    job("native-pack:" + std::to_string(on_paper), {"sending", "uncertain"});
    ASSERT_TRUE(operational::decline_label(db(), operational::pack_label_key(declined)));
    sql("UPDATE due_labels SET answer = 'no-copy', answered_at = '2026-12-30 10:00:00.000', "
        "refusal = 'no printer', request_key = 'req-2', run = 'run-2' WHERE label_key = "
        "'record-pack:" +
        std::to_string(on_paper) + "'");
    // The newest id given is that of a row gone since.
    sql("INSERT INTO due_labels (label_key, kind, item_id) VALUES ('record-box:999', 'box', 999)");
    sql("DELETE FROM due_labels WHERE label_key = 'record-box:999'");
    const std::string rows_sql =
        "SELECT group_concat(r, ';') FROM (SELECT quote(id) || quote(label_key) || quote(kind) || "
        "quote(item_id) || quote(request_key) || quote(run) || quote(refusal) || "
        "quote(created_at) || quote(settled) || quote(settled_at) || quote(origin) || "
        "quote(may_be_on_paper) || quote(answer) || quote(answered_at) AS r FROM due_labels ORDER "
        "BY id)";
    const auto rows = text(rows_sql);
    const auto given = scalar("SELECT seq FROM sqlite_sequence WHERE name = 'due_labels'");

    // That version's ledger: its table, with the same index and triggers.
    std::vector<std::string> around;
    {
        auto lock = db().lock();
        ASSERT_TRUE(lock);
        auto found = lock->connection().prepare(
            "SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND sql LIKE "
            "'%due_labels %' ORDER BY type, name");
        ASSERT_TRUE(found);
        while (found->step().value_or(false)) around.push_back(found->column_text(0));
    }
    ASSERT_EQ(around.size(), 5u);
    for (const auto* name : {"due_labels_settled_printed", "due_labels_may_be_on_paper",
                             "due_labels_pack_deleted", "due_labels_box_deleted"})
        sql(std::string("DROP TRIGGER ") + name);
    sql("ALTER TABLE due_labels RENAME TO newer");
    sql("CREATE TABLE due_labels (id INTEGER PRIMARY KEY AUTOINCREMENT, label_key TEXT NOT NULL "
        "UNIQUE, kind TEXT NOT NULL CHECK (kind IN ('pack', 'box', 'pallet')), item_id INTEGER "
        "NOT NULL, request_key TEXT, run TEXT NOT NULL DEFAULT '', refusal TEXT, created_at TEXT "
        "NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')), settled TEXT CHECK (settled IN "
        "('printed', 'declined', 'deleted')), settled_at TEXT, origin TEXT NOT NULL DEFAULT 'web' "
        "CHECK (origin IN ('web', 'native')), may_be_on_paper INTEGER NOT NULL DEFAULT 0, answer "
        "TEXT CHECK (answer IN ('no-copy')), answered_at TEXT)");
    sql("INSERT INTO due_labels SELECT * FROM newer");
    sql("DROP TABLE newer");
    for (const auto& made : around) sql(made);
    sql("UPDATE sqlite_sequence SET seq = " + std::to_string(given) + " WHERE name = 'due_labels'");
    ASSERT_EQ(text(rows_sql), rows);

    reopen();
    const auto form = text("SELECT sql FROM sqlite_master WHERE name = 'due_labels'");
    EXPECT_EQ(form.find(" IN ('pack'"), std::string::npos) << form;
    EXPECT_EQ(form.find("settled IN"), std::string::npos) << form;
    EXPECT_EQ(text(rows_sql), rows);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                     "sql LIKE '%due_labels %'"),
              5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'due_labels_earlier%' "
                     "OR tbl_name LIKE 'newer%'"),
              0);
    // Its triggers settle by a print and by a deletion; a new row takes an id never given.
    job("native-pack:" + std::to_string(owed_one), {"sending", "accepted"});
    EXPECT_FALSE(label(operational::pack_label_key(owed_one)));
    sql("UPDATE pack SET status = 'Deleted' WHERE id = " + std::to_string(to_delete));
    EXPECT_EQ(text("SELECT settled FROM due_labels WHERE label_key = 'record-pack:" +
                   std::to_string(to_delete) + "'"),
              "deleted");
    const auto next = native_pack("I-6");
    EXPECT_EQ(scalar("SELECT id FROM due_labels WHERE label_key = 'record-pack:" +
                     std::to_string(next) + "'"),
              given + 1);
    // Its checks refuse what they refused.
    auto lock = db().lock();
    ASSERT_TRUE(lock);
    for (const auto* refused :
         {"INSERT INTO due_labels (label_key, kind, item_id) VALUES ('record-crate:1', 'crate', 1)",
          "UPDATE due_labels SET settled = 'lost' WHERE id = 1",
          "UPDATE due_labels SET origin = 'phone' WHERE id = 1",
          "UPDATE due_labels SET answer = 'yes' WHERE id = 1"})
        EXPECT_FALSE(lock->connection().exec(refused)) << refused;
}

}  // namespace
