/*
 * Checks get_latest_counters on an empty database, on recorded packs with one deleted, and after
 * the totals can no longer be read. Packs go in through the fixture's record(), while raw SQL
 * makes the changes the tests need. Last numbers and totals cover the whole database; the current
 * box, its units and its weight depend on the product asked for.
 */
#include "core/operational/counters.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using records_test::RecordsTest;

class Counters : public RecordsTest {
  protected:
    operational::Counters counters(std::optional<std::int64_t> product) {
        auto c = operational::get_latest_counters(db(), product);
        EXPECT_TRUE(c) << c.error().text;
        // After a failed read, "unread" matches no expected pack number, so the caller's
        // comparison fails too.
        return c ? *c : operational::Counters{.last_pack_number = "unread"};
    }
};

TEST_F(Counters, EmptyDatabaseAnswersZeros) {
    auto c = counters(std::nullopt);
    EXPECT_EQ(c.last_pack_number, "0");
    EXPECT_EQ(c.last_box_number, "0");
    EXPECT_EQ(std::tie(c.total_units, c.total_boxes, c.boxes_in_pallet, c.units_in_box),
              std::make_tuple(0, 0, 0, 0));
    EXPECT_FALSE(c.current_box);
    EXPECT_EQ(c.box_net_weight, 0.0);
}

TEST_F(Counters, FollowProductBoxesAndTotals) {
    auto first = record(pack("P-1", "B-7", 7, 0.25));
    // Product 7 already has B-7 open, so this pack joins it and the number x is not used.
    record(pack("P-2", "x", 7, 0.5));
    auto deleted = record(pack("P-3", "x", 7, 1.0));
    // The status is changed directly in the table, and the totals must still follow: 2 units, not
    // 3, and 0.25 + 0.5 = 0.75 net without the deleted 1.0.
    sql("UPDATE pack SET status = 'Deleted' WHERE id = " + std::to_string(deleted.pack_id));

    struct Case {
        std::optional<std::int64_t> product;
        std::optional<std::int64_t> box_id;
        std::optional<std::string> box_number;
        int units;
        double weight;
    };
    const Case cases[] = {
        {7, first.box_id, "B-7", 2, 0.75},
        {0, first.box_id, "B-7", 2, 0.75},  // 0 means no product: newest open box of any
        {std::nullopt, first.box_id, "B-7", 2, 0.75},
        {8, std::nullopt, std::nullopt, 0, 0.0},  // no open box of product 8
    };
    // The first five checks expect the same values in every case, even for product 8, which has no
    // box.
    for (const Case& c : cases) {
        auto got = counters(c.product);
        EXPECT_EQ(got.last_pack_number, "P-2");  // the deleted newest pack is skipped
        EXPECT_EQ(got.last_box_number, "B-7");
        EXPECT_EQ(got.total_units, 2);
        EXPECT_EQ(got.total_boxes, 1);
        EXPECT_EQ(got.boxes_in_pallet, 1);
        // Turns the optional box into an optional id, so having no box compares equal to nullopt
        // without dereferencing it.
        EXPECT_EQ(got.current_box ? std::optional(got.current_box->id) : std::nullopt, c.box_id);
        EXPECT_EQ(got.current_box ? std::optional(got.current_box->number) : std::nullopt,
                  c.box_number);
        EXPECT_EQ(got.units_in_box, c.units);
        EXPECT_DOUBLE_EQ(got.box_net_weight, c.weight);
    }
}

TEST_F(Counters, MissingTotalsRowIsAnError) {
    // With these rows gone the totals cannot be read, and the call must report that instead of
    // answering zeros as for an empty database.
    sql("DELETE FROM operational_uncounted_ids");
    auto c = operational::get_latest_counters(db(), std::nullopt);
    ASSERT_FALSE(c);
    EXPECT_TRUE(c.error().has_prefix("read operational totals: ")) << c.error().text;
    // The failed read must not leave its transaction open: SQLite does not nest BEGIN, so the next
    // one on this connection would fail.
    auto lock = db().lock();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->connection().in_transaction());
}

}  // namespace
