/*
 * Drives operational::record_pack against a test database and reads the tables back with SQL to
 * see what was stored. A payload goes in with an optional operator, an optional request key and
 * hooks that run inside the transaction; out comes the pack's id, its box and its barcode, or an
 * error text. The tests follow that path: joining or opening a box and pallet, repeating a keyed
 * call, finding a free box number, refusing bad input and rolling back. The last test leaves the
 * database out and checks how JSON is read into the payload.
 */
#include "core/operational/packs.h"
#include "core/operational/counters.h"
#include "core/operational/record_steps.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using operational::RecordPackPayload;
using records_test::RecordsTest;

class RecordPack : public RecordsTest {};

TEST_F(RecordPack, OpensBoxAndPalletForFirstPack) {
    auto first = record(pack("1001", "B-1"), operational::PackOperator{"op-1", "Anna Berg"});
    EXPECT_TRUE(first.new_box_created);
    EXPECT_EQ(first.box_number, "B-1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet WHERE status = 'Open'"), 1);
    std::string pallet = text("SELECT number FROM pallet");
    // The size is asserted first because a lone 'P' would pass the digit check: a search that
    // starts at the end of the text finds nothing and returns npos.
    ASSERT_GE(pallet.size(), 2u);
    EXPECT_EQ(pallet[0], 'P');
    EXPECT_EQ(pallet.find_first_not_of("0123456789", 1), std::string::npos) << pallet;
    EXPECT_EQ(text("SELECT operator_uuid || '|' || operator_name || '|' || status FROM pack"),
              "op-1|Anna Berg|Printed");

    // The second pack joins the open box whatever number it asked for.
    auto second = record(pack("1002", "B-2"));
    EXPECT_FALSE(second.new_box_created);
    EXPECT_EQ(second.box_id, first.box_id);
    EXPECT_EQ(second.box_number, "B-1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack WHERE operator_uuid IS NULL"), 1);

    // Another product gets its own box on the same pallet.
    auto other = record(pack("1003", "B-3", 8));
    EXPECT_TRUE(other.new_box_created);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT pallete_id) FROM boxes"), 1);
    // Reads two counters as one number: 3 packs * 100 + 2 boxes = 302. The digits stay apart while
    // there are fewer than 100 boxes.
    EXPECT_EQ(scalar("SELECT total_units * 100 + total_boxes FROM operational_totals"), 302);

    EXPECT_EQ(second.box_id, first.box_id);
    EXPECT_EQ(second.box_number, "B-1");
    EXPECT_FALSE(second.new_box_created);
    EXPECT_EQ(second.barcode_value, "");
}

// The page sends one key per weighing; a call sent again because its reply was lost (the
// station died right after the commit) must answer the first result and record nothing more,
// also from a new connection after the restart.
TEST_F(RecordPack, RepeatedRequestKeyAnswersTheFirstResultAndRecordsNothing) {
    auto keyed = [](std::string number, std::string key) {
        auto p = pack(std::move(number), "B-1");
        p.request_key = std::move(key);
        return p;
    };
    auto first = record(keyed("1", "weighing-1"));
    // A second handle on the same directory stands in for the restarted station, which can answer
    // only from what the first call committed.
    auto restarted = operational::open_shared_database(dir_.path());
    ASSERT_TRUE(restarted);
    auto again = operational::record_pack(*restarted, keyed("1", "weighing-1"), std::nullopt);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(again->pack_id, first.pack_id);
    EXPECT_EQ(again->box_id, first.box_id);
    EXPECT_EQ(again->box_number, first.box_number);
    EXPECT_EQ(again->barcode_value, first.barcode_value);
    EXPECT_TRUE(again->new_box_created);  // as the first call answered
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 1);
    EXPECT_EQ(scalar("SELECT total_units FROM operational_totals"), 1);

    auto next = record(keyed("2", "weighing-2"));
    EXPECT_NE(next.pack_id, first.pack_id);
    auto unkeyed = record(pack("3", "B-1"));
    EXPECT_NE(unkeyed.pack_id, next.pack_id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 3);

    // Lengths 0 and 129 lie just outside the range 1..128. A key that is present but empty is
    // refused, unlike a payload that carries no key at all.
    for (const std::string& bad : {std::string(), std::string(129, 'k')}) {
        auto refused = operational::record_pack(db(), keyed("4", bad), std::nullopt);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, "request_key must contain 1..128 characters");
    }
}

// The newest 1,000 keys answer their first result; older ones go, five hundred at a time, so the
// table stays small.
TEST_F(RecordPack, TheNewestThousandRequestKeysAnswerAndOlderOnesGo) {
    constexpr int kRecords = 3000;
    std::vector<operational::RecordPackResult> first;
    std::int64_t most = 0;
    for (int n = 0; n < kRecords; ++n) {
        auto p = pack(std::to_string(n), "B-1");
        p.request_key = "weighing-" + std::to_string(n);
        first.push_back(record(p));
        most = std::max(most, scalar("SELECT COUNT(*) FROM pack_requests"));
    }
    // 1,000 kept keys and a batch of 500 bound the table: the batch must go before a finished
    // record leaves 1,500 rows. The peak is taken after each record, as a count at the end could
    // miss it.
    EXPECT_LT(most, 1500);
    // Numbers 2000 and 2999 are the two ends of the newest thousand. first was filled in the order
    // of n, so first[n] is the answer to key weighing-n.
    for (const int n : {kRecords - 1000, kRecords - 1}) {
        auto p = pack(std::to_string(n), "B-1");
        p.request_key = "weighing-" + std::to_string(n);
        auto again = operational::record_pack(db(), p, std::nullopt);
        ASSERT_TRUE(again) << again.error().text;
        EXPECT_EQ(again->pack_id, first[n].pack_id) << "record " << n;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), kRecords);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack_requests WHERE request_key = 'weighing-0'"), 0);
}

// The keys an earlier version kept, in a table of either earlier form, answer as before once the
// table is made again in this version's form.
TEST_F(RecordPack, AKeyAnsweredBeforeAnUpdateIsAnsweredAfterIt) {
    // The earlier table kept the whole answer, box number included. The form expected after the
    // reopen has no box_number column, so that part of a repeated answer has to come from the box
    // itself.
    const std::string columns =
        "(request_key TEXT PRIMARY KEY NOT NULL, pack_id INTEGER NOT NULL, box_id INTEGER NOT "
        "NULL, box_number TEXT NOT NULL, new_box_created INTEGER NOT NULL, barcode_value TEXT NOT "
        "NULL)";
    std::int64_t packs = 0;
    for (const std::string form : {"", " WITHOUT ROWID"}) {
        SCOPED_TRACE("earlier form:" + form);
        const std::string number = std::to_string(++packs);
        auto p = pack(number, "B-1");
        p.barcode_value = "29" + number;
        p.request_key = "weighing-" + number;
        const auto first = record(p);
        sql("DROP TABLE pack_requests; CREATE TABLE pack_requests " + columns + form +
            "; INSERT INTO pack_requests VALUES ('" + *p.request_key + "', " +
            std::to_string(first.pack_id) + ", " + std::to_string(first.box_id) + ", '" +
            first.box_number + "', " + (first.new_box_created ? "1" : "0") + ", '29" + number +
            "')");
        reopen();
        // Checked before the repeat, so the answer below is known to come from the converted
        // table. The first LIKE needs the stored CREATE text to end in WITHOUT ROWID.
        EXPECT_EQ(scalar("SELECT sql LIKE '%WITHOUT ROWID' AND sql NOT LIKE '%box_number%' FROM "
                         "sqlite_master WHERE name = 'pack_requests'"),
                  1);
        const auto again = record(p);
        EXPECT_EQ(again.pack_id, first.pack_id);
        EXPECT_EQ(again.number, number);
        EXPECT_EQ(again.box_id, first.box_id);
        EXPECT_EQ(again.box_number, first.box_number);
        EXPECT_EQ(again.barcode_value, "29" + number);
        // In the first round the pack opens box B-1; in the second it joins that box, still open.
        // So the flag has to survive the conversion once as true and once as false.
        EXPECT_EQ(again.new_box_created, packs == 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), packs);
    }
}

// Every kind of record sent again after a restart answers what its first call answered, from
// the pack's row and its box, and records no pack, closes no box and owes no label a second time.
TEST_F(RecordPack, EveryKindOfRecordSentAgainAfterARestartAnswersItsFirstCall) {
    sql("INSERT INTO labels (id, name, structure) VALUES (5, 'Box', '{}'); UPDATE nomenclature "
        "SET templates_box_label = 5 WHERE id = 8");
    // One record and what its first call must report. The list is a sequence, not independent
    // cases: the third opens a box because the second closed the one before it, and the fifth
    // finds open the box that the fourth opened.
    struct Kind {
        const char* name;
        std::string number;
        std::int64_t product;
        bool opens_box;
        bool closes_box;
    };
    const std::vector<Kind> kinds = {
        {"opens its box", "1", 8, true, false},
        {"fills and closes its box", "2", 8, false, true},
        {"opens the next box", "3", 8, true, false},
        {"opens a box of another product", "4", 7, true, false},
        {"stays in an open box", "5", 7, false, false},
    };
    // The key is made from the kind's name, so calling this twice for one kind sends the same
    // request. A fresh RecordSteps each time makes closed tell whether this very call closed a
    // box.
    const auto recorded = [&](const Kind& kind) {
        auto p = pack(kind.number, "B-" + kind.number, kind.product);
        p.barcode_value = "29" + kind.number;
        p.request_key = std::string("weighing ") + kind.name;
        operational::RecordSteps steps{p.request_key, "run-1"};
        auto r = operational::record_pack(db(), p, std::nullopt, steps.before_commit());
        EXPECT_TRUE(r) << r.error().text;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed call yields a
        // default result here and the comparisons of the caller go on.
        return std::pair{r.value_or(operational::RecordPackResult{}), steps.closed.has_value()};
    };
    std::vector<operational::RecordPackResult> first;
    for (const auto& kind : kinds) {
        const auto [result, closed] = recorded(kind);
        EXPECT_EQ(result.new_box_created, kind.opens_box) << kind.name;
        EXPECT_EQ(closed, kind.closes_box) << kind.name;
        first.push_back(result);
    }
    const std::string before = text(
        "SELECT (SELECT COUNT(*) FROM pack) || '/' || (SELECT "
        "COUNT(*) FROM boxes WHERE status = 'Closed') || '/' || "
        "(SELECT COUNT(*) FROM due_labels)");
    // Five packs, one closed box and six due labels, which is one label more than there are packs.
    EXPECT_EQ(before, "5/1/6");
    reopen();
    // The repeats run against the final state, which has moved on since the first calls. Record 1
    // must still say that it opened its box, although that box is closed by now.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        const auto [again, closed] = recorded(kinds[i]);
        EXPECT_EQ(again.pack_id, first[i].pack_id);
        EXPECT_EQ(again.number, kinds[i].number);
        EXPECT_EQ(again.box_id, first[i].box_id);
        EXPECT_EQ(again.box_number, first[i].box_number);
        EXPECT_EQ(again.new_box_created, first[i].new_box_created);
        EXPECT_EQ(again.barcode_value, "29" + kinds[i].number);
        EXPECT_FALSE(closed);
    }
    EXPECT_EQ(text("SELECT (SELECT COUNT(*) FROM pack) || '/' || (SELECT COUNT(*) FROM boxes "
                   "WHERE status = 'Closed') || '/' || (SELECT COUNT(*) FROM due_labels)"),
              before);
}

// A box number already stored is replaced, not refused. The stored boxes are closed, so the pack
// cannot join one and has to open a box, which is where the number is chosen.
TEST_F(RecordPack, ReplacesTakenBoxNumberWithAFreeOne) {
    struct Case {
        const char* name;
        std::vector<std::string> existing;  // closed boxes already stored
        std::string requested;
        std::string expected;
    };
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back(std::to_string(i));
    // Makes 3 + 17 = 20 boxes, so the first number tried is 20 + 1 = 21. Both 21 and 22 are taken,
    // which leaves 23; the X numbers just raise the count.
    std::vector<std::string> taken_above = {"15", "21", "22"};
    for (int i = 0; i < 17; ++i) taken_above.push_back("X" + std::to_string(i));
    const Case cases[] = {
        {"digits take total_boxes + 1", twenty, "15", "21"},
        {"every retry tries a different free number", taken_above, "15", "23"},
        {"other numbers get a suffix", {"B-15"}, "B-15", "B-15_1"},
        {"suffixes count on", {"B-15", "B-15_1", "B-15_2"}, "B-15", "B-15_3"},
        {"a free number is kept", {"14"}, "15", "15"},
    };
    for (const Case& c : cases) {
        // Children are deleted before their parents. The expected numbers count the boxes of one
        // case alone: with the 21 boxes of the first case left over, the second would try 42 and
        // not 21.
        sql("DELETE FROM pack; DELETE FROM boxes; DELETE FROM pallet;"
            "INSERT INTO pallet (id, number, status) VALUES (1, 'P-old', 'Closed')");
        for (const std::string& n : c.existing) {
            sql("INSERT INTO boxes (pallete_id, number, status, nomenclature_id) VALUES (1, '" + n +
                "', 'Closed', 7)");
        }
        auto r = record(pack("1", c.requested));
        EXPECT_TRUE(r.new_box_created) << c.name;
        EXPECT_EQ(r.box_number, c.expected) << c.name;
    }
}

TEST_F(RecordPack, GivesUpAfterFiftyTakenNumbers) {
    sql("INSERT INTO pallet (id, number, status) VALUES (1, 'P-old', 'Closed')");
    sql("INSERT INTO boxes (pallete_id, number, status, nomenclature_id) VALUES (1, 'A', 'Closed', "
        "7)");
    // A and A_1 to A_49 are 50 taken numbers, one for each attempt. A_50 would be free, but the
    // limit is reached before it is tried.
    for (int i = 1; i < 50; ++i) {
        sql("INSERT INTO boxes (pallete_id, number, status, nomenclature_id) VALUES (1, 'A_" +
            std::to_string(i) + "', 'Closed', 7)");
    }
    auto r = operational::record_pack(db(), pack("1", "A"), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Could not find a unique box number after 50 attempts");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet"), 1);  // the opened pallet was rolled back
}

// A foreign key failure is not a taken number, so no other number is tried: the error names the
// constraint, not the 50 attempts. The sum over the three tables is zero, so the pallet opened for
// the box is gone as well.
TEST_F(RecordPack, UnknownProductFailsAtOnceAndStoresNothing) {
    auto r = operational::record_pack(db(), pack("1", "15", 999), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "failed to create box: FOREIGN KEY constraint failed");
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM pallet) + (SELECT COUNT(*) FROM boxes) + "
                     "(SELECT COUNT(*) FROM pack)"),
              0);
}

TEST_F(RecordPack, FailedPackInsertRollsBackBoxAndPallet) {
    // The pack row is written after its box and pallet, so both exist inside the transaction when
    // the trigger refuses it. Being TEMP, the trigger belongs to this connection and is not stored
    // in the database file.
    sql("CREATE TEMP TRIGGER refuse_pack BEFORE INSERT ON pack BEGIN SELECT RAISE(ABORT, "
        "'disk full'); END");
    auto r = operational::record_pack(db(), pack("1", "15"), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "insert pack: disk full");
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM pallet) + (SELECT COUNT(*) FROM boxes)"), 0);
    EXPECT_EQ(scalar("SELECT total_boxes FROM operational_totals"), 0);
    // The connection is reached through the lock. A transaction left open here would make the next
    // call fail, since SQLite cannot begin a transaction within another.
    auto lock = db().lock();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->connection().in_transaction());
}

// The check runs inside the transaction before anything is written: it sees the counters as
// they are, and its refusal leaves nothing behind.
TEST_F(RecordPack, CheckBeforeWritingSeesTheCountersAndItsRefusalRollsBack) {
    record(pack("1", "B-1"));
    // Starts at a value no count can have, so a check that never ran would show as -1.
    std::int64_t seen_units = -1;
    auto refused = operational::record_pack(db(), pack("2", "B-1"), std::nullopt,
                                            [&](sqlite::Connection& conn) -> common::Status {
                                                auto counters = operational::read_counters(conn, 1);
                                                if (!counters)
                                                    return std::unexpected(counters.error());
                                                seen_units = counters->total_units;
                                                return common::fail("counters moved");
                                            },
                                            {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "counters moved");
    EXPECT_EQ(seen_units, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 1);

    auto passed =
        operational::record_pack(db(), pack("2", "B-1"), std::nullopt,
                                 [](sqlite::Connection&) -> common::Status { return {}; }, {});
    ASSERT_TRUE(passed) << passed.error().text;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 2);
}

TEST_F(RecordPack, ValidatesBeforeTouchingTheDatabase) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string cyrillic512, cyrillic513;
    // The letter takes two bytes in UTF-8, so 512 of them are 1024 bytes. The limit must count
    // characters: counted in bytes, this text would be refused.
    for (int i = 0; i < 512; ++i) cyrillic512 += "Ж";
    cyrillic513 = cyrillic512 + "Ж";
    struct Case {
        RecordPackPayload payload;
        std::string error;  // empty: accepted
    };
    // Negative zero passes because it is not less than zero. NaN is not less than zero either, so
    // it takes a check for finiteness to refuse it. The last row is wrong in several fields and
    // shows that number is checked first.
    const Case cases[] = {
        {pack("", "1"), "number must contain 1..512 characters"},
        {pack(cyrillic513, "1"), "number must contain 1..512 characters"},
        {pack(cyrillic512, "1"), ""},
        {pack("1", ""), "box_number must contain 1..512 characters"},
        {pack("1", "1", 0), "nomenclature_id must be a positive integer"},
        {pack("1", "1", -4), "nomenclature_id must be a positive integer"},
        {pack("1", "1", 7, -0.001), "weight_netto must be a finite non-negative number"},
        {pack("1", "1", 7, nan), "weight_netto must be a finite non-negative number"},
        {pack("1", "1", 7, -0.0), ""},
        {pack("1", "1", 7, 1.0, inf), "weight_brutto must be a finite non-negative number"},
        {pack("1", "1", 7, 1.0, 0.5), ""},  // gross below net is not checked
        {pack("", "", 0, nan, nan), "number must contain 1..512 characters"},
    };
    for (const Case& c : cases) {
        auto r = operational::record_pack(db(), c.payload, {});
        if (c.error.empty()) {
            EXPECT_TRUE(r) << r.error().text;
        } else {
            ASSERT_FALSE(r) << c.error;
            EXPECT_EQ(r.error().text, c.error);
        }
    }
    // Three rows of the table are accepted: the 512 characters, negative zero and the gross weight
    // below net.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack"), 3);
}

TEST_F(RecordPack, ComposesBarcodeWithTheRealBoxNumber) {
    sql("INSERT INTO pallet (id, number, status) VALUES (1, 'P-old', 'Closed');"
        "INSERT INTO boxes (pallete_id, number, status, nomenclature_id) VALUES (1, '5', 'Closed', "
        "7)");
    // The barcode_value and the spec's box_number sent here no longer fit once box 5 turns out to
    // be taken, so the barcode has to be built after the box number is settled.
    auto payload = json::parse(R"({"number":"1","box_number":"5","nomenclature_id":7,
        "weight_netto":0.125,"weight_brutto":0.2,"barcode_value":"sent","batch":"",
        "station_number":"03","barcode_spec":{"fields":[
          {"field_type":"ai","value":"01"},{"field_type":"article"},
          {"field_type":"ai","value":"3103"},{"field_type":"weight_netto_pack"},
          {"field_type":"box_number","length":4}],
          "data":{"article":"7","weight_netto_pack":0.125,"box_number":"5"}}})");
    ASSERT_TRUE(payload);
    auto read = operational::read_record_pack_payload(*payload);
    ASSERT_TRUE(read) << read.error().text;
    auto r = record(*read);
    EXPECT_EQ(r.box_number, "2");  // 5 is taken; total_boxes is 1
    // Field by field: 01 takes article 7 padded to 13 digits plus a check digit, 7 * 3 = 21, so 9;
    // 3103 is the net weight in kilograms with three decimals, 0.125 as 000125; box number 2 is
    // padded to length 4 as 0002.
    EXPECT_EQ(r.barcode_value, "(01)00000000000079(3103)0001250002");
    EXPECT_EQ(text("SELECT barcode_value FROM pack"), r.barcode_value);
    EXPECT_EQ(scalar("SELECT batch IS NULL AND station_number = '03' FROM pack"), 1);

    // Without fields the value sent is kept, an empty one as an empty text.
    auto plain = *payload;
    plain["number"] = "2";
    plain["barcode_value"] = "";
    plain["barcode_spec"]["fields"] = json::Json::array();
    auto r2 = record(*operational::read_record_pack_payload(plain));
    EXPECT_EQ(r2.barcode_value, "");
    EXPECT_EQ(scalar("SELECT barcode_value = '' FROM pack WHERE number = '2'"), 1);
}

// The payload is read from an object or from an array by position. Unknown keys are ignored, a
// missing required field is named, and types are not converted: a quoted weight or the id 7.0 is
// refused. Null is refused for barcode_value, while batch may be null.
TEST(ReadRecordPackPayload, AppliesKeyRules) {
    struct Case {
        const char* json;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":1,
             "weight_brutto":1.5,"unknown":[1]})",
         ""},
        {R"(["1","2",7,1,1.5,"bc",null,"2025-01-01",null,"L1",null])", ""},
        {R"({"box_number":"2","nomenclature_id":7,"weight_netto":1,"weight_brutto":1})",
         "missing field `number`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":1})",
         "missing field `weight_brutto`"},
        {R"({"number":1,"box_number":"2","nomenclature_id":7,"weight_netto":1,"weight_brutto":1})",
         "invalid type: integer `1`, expected a string for field `number`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7.0,"weight_netto":1,"weight_brutto":1})",
         "invalid type: floating point `7.0`, expected i64 for field `nomenclature_id`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":"1","weight_brutto":1})",
         "invalid type: string \"1\", expected f64 for field `weight_netto`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":1,"weight_brutto":1,
             "barcode_value":null})",
         "invalid type: null, expected a string for field `barcode_value`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":1,"weight_brutto":1,
             "batch":5})",
         "invalid type: integer `5`, expected a string or null for field `batch`"},
        {R"({"number":"1","box_number":"2","nomenclature_id":7,"weight_netto":1,"weight_brutto":1,
             "barcode_spec":{"data":null}})",
         "barcode_spec.data: invalid type null, expected an object"},
        {R"("pack")", "invalid type: string \"pack\", expected an object"},
    };
    for (const Case& c : cases) {
        auto v = json::parse(c.json);
        ASSERT_TRUE(v) << c.json;
        auto r = operational::read_record_pack_payload(*v);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << c.json << ": " << r.error().text;
        } else {
            ASSERT_FALSE(r) << c.json;
            EXPECT_EQ(r.error().text, c.error);
        }
    }
    // Position decides the field: the sixth element is the barcode value and the eighth the
    // production date. The array ends there, and a field past its end, such as station_number,
    // stays unset.
    auto array_form =
        operational::read_record_pack_payload(*json::parse(R"(["1","2",7,1,1.5,"bc",null,"d"])"));
    ASSERT_TRUE(array_form);
    EXPECT_EQ(array_form->barcode_value, "bc");
    EXPECT_EQ(array_form->production_date, "d");
    EXPECT_FALSE(array_form->station_number);
}

}  // namespace
