/*
 * Runs the box and pack operations on a SQLite database and checks both the returned result and
 * the rows left behind. seed lays down a pallet, a box and two packs, the operation under test
 * changes them, and the fixture's sql, text and scalar helpers prepare and read the rows. A box
 * closes either with weights the caller gives or with weights summed from its live packs. Deleting
 * marks rows and lowers the weights of what held them, and a refused operation must leave the rows
 * as they were.
 */
#include "core/operational/boxes.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using records_test::RecordsTest;

class Boxes : public RecordsTest {
  protected:
    // Pallet 1 (open) with open box 10 of product 7 holding packs 100 (1.0/1.2) and 101
    // (0.5/0.6); weights as given (NULL when negative).
    void seed(double box_netto, double pallet_netto, const char* pallet_status = "Open") {
        // Writes a negative weight as NULL. The same number goes into netto and brutto, so a box
        // seeded with 5.0 reads back as 5.000/5.000.
        auto w = [](double v) { return v < 0 ? std::string("NULL") : std::to_string(v); };
        sql("INSERT INTO pallet (id, number, status, weight_netto, weight_brutto) VALUES (1, 'P1', "
            "'" +
            std::string(pallet_status) + "', " + w(pallet_netto) + ", " + w(pallet_netto) + ");" +
            "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id, weight_netto, "
            "weight_brutto) VALUES (10, 1, 'B10', 'Open', 7, " +
            w(box_netto) + ", " + w(box_netto) + ");" +
            "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status) VALUES (100, 'a', 10, 7, 1.0, 1.2, 'Printed'), (101, 'b', 10, 7, 0.5, 0.6, "
            "'Printed')");
    }
    // Gives "netto/brutto" with three decimals. SQLite's printf shows a NULL weight as 0.000.
    std::string weights(const std::string& table, int id) {
        return text("SELECT printf('%.3f/%.3f', weight_netto, weight_brutto) FROM " + table +
                    " WHERE id = " + std::to_string(id));
    }
};

TEST_F(Boxes, CloseBox_StoresFinalWeightsOnce) {
    seed(-1, -1);
    auto first = operational::close_box(db(), {10, 1.5, 1.9});
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_TRUE(*first);
    // Closing again is no error: it returns false and keeps the first weights, 1.5/1.9, instead of
    // writing 9.0.
    auto second = operational::close_box(db(), {10, 9.0, 9.0});
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    EXPECT_EQ(weights("boxes", 10), "1.500/1.900");
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 10"), "Closed");
    // A missing box gives false as well, and -0.0 passes as a non-negative weight.
    EXPECT_EQ(operational::close_box(db(), {999, 0, -0.0}), false);
}

TEST_F(Boxes, CloseBox_ValidatesIdFirstThenWeights) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        operational::CloseBoxPayload payload;
        const char* error;
    };
    // The second case is wrong in both id and weight, and the id is the one named. No box is
    // seeded, so the payload must be judged before the box is looked up; otherwise box 1 would
    // give false and not an error.
    const Case cases[] = {
        {{0, 1, 1}, "boxId must be a positive integer"},
        {{0, -1, 1}, "boxId must be a positive integer"},
        {{1, -1, 1}, "weightNetto must be a finite non-negative number"},
        {{1, 1, nan}, "weightBrutto must be a finite non-negative number"},
    };
    for (const Case& c : cases) {
        auto r = operational::close_box(db(), c.payload);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
    }
}

TEST(ReadCloseBoxPayload, ReadsObjectOrArrayAndRefusesWrongTypes) {
    struct Case {
        const char* json;
        std::string error;
    };
    // The array form is read by position: id, netto, brutto. An unknown field such as x is
    // ignored, and a whole number is accepted for a weight, but 3.0 is refused for the id. A null
    // is a wrong type, not a missing field.
    const Case cases[] = {
        {R"({"boxId":3,"weightNetto":1,"weightBrutto":1.5,"x":0})", ""},
        {R"([3,1,1.5])", ""},
        {R"({"boxId":3.0,"weightNetto":1,"weightBrutto":1})",
         "invalid type: floating point `3.0`, expected i64 for field `boxId`"},
        {R"({"boxId":3,"weightNetto":1})", "missing field `weightBrutto`"},
        {R"({"boxId":3,"weightNetto":null,"weightBrutto":1})",
         "invalid type: null, expected f64 for field `weightNetto`"},
        {R"([3,1])", "missing field `weightBrutto`"},
    };
    for (const Case& c : cases) {
        // The parse result is dereferenced unchecked, so the json of a new case must be well
        // formed; only its content may be wrong.
        auto r = operational::read_close_box_payload(*json::parse(c.json));
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.json << ": " << r.error().text;
            EXPECT_EQ(r->box_id, 3);
            EXPECT_EQ(r->weight_brutto, 1.5);
        } else {
            ASSERT_FALSE(r) << c.json;
            EXPECT_EQ(r.error().text, c.error);
        }
    }
}

TEST_F(Boxes, DeletePack_LowersBoxAndPalletWeightsNeverBelowZero) {
    struct Case {
        const char* name;
        double box_netto, pallet_netto;  // -1: NULL
        const char* box_after;
        const char* pallet_after;
    };
    // Pack 100 weighs 1.0/1.2. A box at 5.0/5.0 therefore ends at 4.000/3.800 and a pallet at
    // 8.0/8.0 at 7.000/6.800. Taking 1.0 from 0.2 would give -0.8, which must be stored as 0.
    const Case cases[] = {
        {"stored weights lowered", 5.0, 8.0, "4.000/3.800", "7.000/6.800"},
        {"NULL weights become 0", -1, -1, "0.000/0.000", "0.000/0.000"},
        {"smaller weights stop at 0", 0.2, 0.7, "0.000/0.000", "0.000/0.000"},
    };
    for (const Case& c : cases) {
        // Rows go from the child up, because a pack refers to its box and a box to its pallet.
        sql("DELETE FROM pack; DELETE FROM boxes; DELETE FROM pallet");
        seed(c.box_netto, c.pallet_netto);
        auto r = operational::delete_pack(db(), 100);
        ASSERT_TRUE(r) << c.name << ": " << r.error().text;
        EXPECT_EQ(r->box_id, 10) << c.name;
        EXPECT_EQ(weights("boxes", 10), c.box_after) << c.name;
        EXPECT_EQ(weights("pallet", 1), c.pallet_after) << c.name;
        // The pack's row stays in the table, marked and dated, and its box stays open.
        EXPECT_EQ(scalar("SELECT status = 'Deleted' AND deleted_at IS NOT NULL FROM pack WHERE "
                         "id = 100"),
                  1);
        EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 10"), "Open");
    }
    // After three rounds of clearing and seeding only pack 101 is live, and the totals must agree
    // with that.
    EXPECT_EQ(scalar("SELECT total_units FROM operational_totals"), 1);
}

TEST_F(Boxes, DeletePack_RefusesWhatCannotBeDeleted) {
    seed(-1, -1);
    sql("INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (11, 1, "
        "'B11', 'Closed', 7);"
        "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "status) VALUES (110, 'c', 11, 7, 1, 1, 'Printed')");
    // Prepares the "already deleted" case: pack 101 is live until this call.
    ASSERT_TRUE(operational::delete_pack(db(), 101));
    struct Case {
        std::int64_t pack_id;
        const char* error;
    };
    const Case cases[] = {
        {0, "packId must be a positive integer"},
        {999, "Pack not found"},
        {101, "Pack already deleted"},
        {110, "Cannot delete pack from a closed box"},
    };
    for (const Case& c : cases) {
        auto r = operational::delete_pack(db(), c.pack_id);
        ASSERT_FALSE(r) << c.pack_id;
        EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_EQ(scalar("SELECT status = 'Printed' FROM pack WHERE id = 110"), 1);
}

TEST_F(Boxes, DeletePack_WithoutPalletRowStillSucceeds) {
    sql("PRAGMA foreign_keys = OFF;"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (10, 77, "
        "'B10', 'Open', 7);"
        "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "status) VALUES (100, 'a', 10, 7, 1, 1, 'Printed');"
        "PRAGMA foreign_keys = ON");
    auto r = operational::delete_pack(db(), 100);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->box_id, 10);
}

TEST_F(Boxes, DeleteBox_MarksBoxAndLivePacksAndLowersPallet) {
    seed(1.5, 4.0);
    // One pack is already deleted, with an old date, to show that deleting the box leaves such a
    // pack alone.
    sql("UPDATE pack SET status = 'Deleted', deleted_at = '2020-01-01 00:00:00.000' WHERE id = "
        "101");
    auto r = operational::delete_box(db(), 10);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->pallet_id, 1);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 10"), "Deleted");
    EXPECT_EQ(weights("boxes", 10), "1.500/1.500");  // the box keeps its weights
    // The pallet loses the box's stored weight, 4.0 - 1.5 = 2.5, and not the 1.0/1.2 of the one
    // live pack.
    EXPECT_EQ(weights("pallet", 1), "2.500/2.500");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack WHERE status = 'Deleted'"), 2);
    EXPECT_EQ(text("SELECT deleted_at FROM pack WHERE id = 101"), "2020-01-01 00:00:00.000");
    // Neither total can be negative, so a sum of 0 shows in one query that both are 0.
    EXPECT_EQ(scalar("SELECT total_units * 10 + total_boxes FROM operational_totals"), 0);

    auto again = operational::delete_box(db(), 10);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "Box already deleted");
}

TEST_F(Boxes, DeleteBox_RefusesClosedOrMissingPallet) {
    seed(-1, -1, "Closed");
    // Box 12 points to a pallet that does not exist, which foreign keys would refuse. Box 10
    // stands on the closed pallet from seed.
    sql("PRAGMA foreign_keys = OFF;"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (12, 77, "
        "'B12', 'Open', 7);"
        "PRAGMA foreign_keys = ON");
    struct Case {
        std::int64_t box_id;
        const char* error;
    };
    const Case cases[] = {
        {-1, "boxId must be a positive integer"},
        {999, "Box not found"},
        {10, "Cannot delete box from a closed pallet"},
        {12, "Pallet not found"},
    };
    for (const Case& c : cases) {
        auto r = operational::delete_box(db(), c.box_id);
        ASSERT_FALSE(r) << c.box_id;
        EXPECT_EQ(r.error().text, c.error);
    }
    // Boxes 10 and 12 and both packs are as before, so a refusal leaves nothing half deleted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boxes WHERE status = 'Open'"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack WHERE status = 'Printed'"), 2);
}

// The pack that fills its box closes it in the transaction that records it, as the station's
// record command does: with records racing from several threads, every closed box holds its
// limit of live packs and their weight, and each close is told to exactly one record.
TEST_F(Boxes, RecordPack_ClosesTheBoxItFillsWithItsOwnPacksWhateverRecordsRace) {
    // The crate's 250 adds 0.25 to a box's brutto. The closing counter is not set here, so the
    // fixture's product 7 must come with one equal to kLimit.
    sql("INSERT INTO container (id, name, weight) VALUES (3, 'Crate', 250); UPDATE nomenclature "
        "SET box_container_id = 3 WHERE id = 7");
    constexpr int kThreads = 4, kPacksEach = 6, kLimit = 3;
    std::mutex told_mutex;
    std::vector<operational::ClosedBox> told;
    std::atomic<int> failures = 0;
    {
        // The threads join when this vector leaves the inner scope, so told and failures are
        // complete before they are read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPacksEach; ++i) {
                    std::optional<operational::ClosedBox> closed;
                    const auto step = [&closed](sqlite::Connection& conn,
                                                const operational::RecordPackResult& r) {
                        // Works on the connection handed to the step, so the close belongs to the
                        // transaction that records the pack.
                        auto full = operational::close_box_when_full(conn, r.box_id);
                        if (!full) return common::Status(std::unexpected(full.error()));
                        closed = std::move(*full);
                        return common::ok();
                    };
                    // Every page numbers the box it would open "1": the station renumbers.
                    const double net = 0.1 * (t + 1) + 0.01 * i;
                    // Thread 2 uses pack numbers 200 to 205, so no number is used twice. The
                    // weights differ too, 0.10 to 0.15 in thread 0 and 0.40 to 0.45 in thread 3,
                    // so a box closed with another box's packs would usually show a wrong sum.
                    auto r = operational::record_pack(
                        db(), pack(std::to_string(t * 100 + i), "1", 7, net, net + 0.05), {}, {},
                        step);
                    if (!r) ++failures;
                    if (closed) {
                        std::scoped_lock lock(told_mutex);
                        told.push_back(*closed);
                    }
                }
            });
        }
    }
    ASSERT_EQ(failures, 0);
    // 4 threads with 6 packs each make 24 packs, which fill 8 boxes of 3 and leave none open.
    constexpr int kBoxes = kThreads * kPacksEach / kLimit;
    ASSERT_EQ(told.size(), std::size_t{kBoxes});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boxes WHERE status = 'Closed'"), kBoxes);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boxes WHERE status = 'Open'"), 0);
    for (const auto& box : told) {
        const std::string id = std::to_string(box.id);
        EXPECT_EQ(box.packs, kLimit);
        EXPECT_EQ(box.limit, kLimit);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM pack WHERE box_id = " + id), kLimit);
        // The first five characters of "0.330/0.580" are the netto. This holds while a box weighs
        // less than 10, and three packs here reach 1.35 at most.
        EXPECT_EQ(text("SELECT printf('%.3f', SUM(weight_netto)) FROM pack WHERE box_id = " + id),
                  weights("boxes", static_cast<int>(box.id)).substr(0, 5));
        // Brutto is the packs' netto plus the crate. The 0.05 that each pack carries over its own
        // netto is left out; with it the difference would be 0.40.
        EXPECT_NEAR(box.weight_brutto - box.weight_netto, 0.25, 1e-9);
        EXPECT_EQ(weights("boxes", static_cast<int>(box.id)),
                  text("SELECT printf('%.3f/%.3f', SUM(weight_netto), SUM(weight_netto) + 0.25) "
                       "FROM pack WHERE box_id = " +
                       id));
    }
}

TEST_F(Boxes, CloseBoxWhenFull_CountsLivePacksAndLeavesOthersOpen) {
    struct Case {
        const char* name;
        const char* setup;  // after seed: open box 10 of product 7 with packs 100 and 101
        bool closes;
    };
    // The counter is 3 unless a setup changes it, and 0 means the box is never closed by count.
    // The last case lowers it to 2, which the two packs reach, so only the Closed status keeps
    // that box from being closed again.
    const Case cases[] = {
        {"two of three", "", false},
        {"three of three",
         "INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, "
         "weight_brutto, status) VALUES (102, 'c', 10, 7, 0.25, 0.3, 'Printed')",
         true},
        {"a deleted pack is none",
         "INSERT INTO pack (id, number, box_id, nomenclature_id, "
         "weight_netto, weight_brutto, status) VALUES (102, 'c', 10, 7, "
         "0.25, 0.3, 'Deleted')",
         false},
        {"no counter: never", "UPDATE nomenclature SET close_box_counter = 0 WHERE id = 7", false},
        {"a closed box stays as it is",
         "UPDATE boxes SET status = 'Closed' WHERE id = 10; UPDATE "
         "nomenclature SET close_box_counter = 2 WHERE id = 7",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the counter as well as the rows, since two of the setups change it.
        sql("DELETE FROM pack; DELETE FROM boxes; DELETE FROM pallet; UPDATE nomenclature SET "
            "close_box_counter = 3 WHERE id = 7");
        seed(1.5, 1.5);
        sql(c.setup);
        const std::string before = text("SELECT status FROM boxes WHERE id = 10");
        // close_box_when_full takes a connection, so the lock is held here for the rest of the
        // round. The status before is read ahead of it, and the one after goes through the lock's
        // own connection.
        auto lock = db_->lock();
        ASSERT_TRUE(lock);
        auto closed = operational::close_box_when_full(lock->connection(), 10);
        ASSERT_TRUE(closed) << closed.error().text;
        EXPECT_EQ(closed->has_value(), c.closes);
        const std::string after = probe::text(lock->connection(),
                                              "SELECT status || ' ' || printf('%.3f', "
                                              "weight_netto) FROM boxes WHERE id = 10");
        // Closing replaces the stored 1.5 with the sum of the packs, 1.0 + 0.5 + 0.25 = 1.750. A
        // box that is not closed keeps its 1.500.
        EXPECT_EQ(after, c.closes ? "Closed 1.750" : before + " 1.500");
        if (c.closes) {
            EXPECT_EQ((*closed)->packs, 3);
        }
    }
}

// The decision after every record reads what it needs: a box whose product never closes it
// costs the same with 2,000 packs as with 2 (its packs are not counted), while a box with a
// counter still closes at it. The cost is SQLite's own count of the steps it ran, which does
// not depend on the machine's speed.
TEST_F(Boxes, CloseBoxWhenFull_DoesNotCountTheBoxOfAProductWithoutACounter) {
    seed(1.5, 1.5);
    sql("UPDATE nomenclature SET close_box_counter = 0 WHERE id = 7");
    const auto steps = [this] {
        auto lock = db_->lock();
        sqlite3* handle = lock->connection().handle();
        std::int64_t ran = 0;
        // An interval of 1 makes SQLite call the handler as often as it can, about once for each
        // step of its virtual machine. The handler must return 0, as any other value would
        // interrupt the query.
        sqlite3_progress_handler(
            handle, 1,
            [](void* counted) {
                ++*static_cast<std::int64_t*>(counted);
                return 0;
            },
            &ran);
        auto closed = operational::close_box_when_full(lock->connection(), 10);
        // Removed before the lambda returns, because the handler holds the address of the local
        // ran.
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        EXPECT_TRUE(closed && !closed->has_value());
        return ran;
    };
    const std::int64_t with_two = steps();
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT "
        "INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, status) SELECT "
        "'p' || i, 10, 7, 0.25, 0.3, 'Printed' FROM n");
    // Compares the step counts exactly: counting the packs would add steps for the 2,000 new rows.
    EXPECT_EQ(steps(), with_two);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 10"), "Open");

    // Two seeded packs and 2,000 added ones meet this counter exactly.
    sql("UPDATE nomenclature SET close_box_counter = 2002 WHERE id = 7");
    auto lock = db_->lock();
    auto closed = operational::close_box_when_full(lock->connection(), 10);
    ASSERT_TRUE(closed && closed->has_value());
    EXPECT_EQ((*closed)->packs, 2002);
    EXPECT_NEAR((*closed)->weight_netto, 1.5 + 2000 * 0.25, 1e-6);
}

TEST_F(Boxes, CloseBoxWithItsPacks_TakesTheRecordsWeightsAndClosesOnce) {
    seed(9.0, 9.0);
    auto first = operational::close_box_with_its_packs(db(), 10);
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->packs, 2);
    // The stored 9.0 gives way to 1.0 + 0.5 = 1.5. Brutto is 1.5 too, not the packs' own 1.2 + 0.6
    // = 1.8, as it is netto plus a container and this test sets none.
    EXPECT_EQ(weights("boxes", 10), "1.500/1.500");
    auto second = operational::close_box_with_its_packs(db(), 10);
    ASSERT_TRUE(second) << second.error().text;
    // A box closed before gives an empty value and no error.
    EXPECT_FALSE(second->has_value());
    sql("INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES (11, 1, "
        "'B11', 'Open', 7)");
    // An open box without packs is an error, unlike one that is already closed.
    auto empty = operational::close_box_with_its_packs(db(), 11);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text, "в текущем коробе нет упаковок");
}

}  // namespace
