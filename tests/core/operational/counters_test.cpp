#include "core/operational/counters.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

namespace {

using records_test::RecordsTest;

class Counters : public RecordsTest {
  protected:
    json::Json counters(std::optional<std::int64_t> product) {
        auto c = operational::get_latest_counters(db(), product);
        EXPECT_TRUE(c) << c.error().text;
        return c ? *c : json::Json();
    }
};

TEST_F(Counters, EmptyDatabaseAnswersZeros) {
    auto c = counters(std::nullopt);
    EXPECT_EQ(c, json::parse(R"({"lastPackNumber":"0","lastBoxNumber":"0","totalUnits":0,
        "totalBoxes":0,"boxesInPallet":0,"currentBoxId":null,"currentBoxNumber":null,
        "unitsInBox":0,"boxNetWeight":0.0})")
                     .value());
}

TEST_F(Counters, FollowProductBoxesAndTotals) {
    auto first = record(pack("P-1", "B-7", 7, 0.25));
    record(pack("P-2", "x", 7, 0.5));
    auto deleted = record(pack("P-3", "x", 7, 1.0));
    sql("UPDATE pack SET status = 'Deleted' WHERE id = " + std::to_string(deleted.pack_id));

    struct Case {
        std::optional<std::int64_t> product;
        json::Json box_id;
        json::Json box_number;
        int units;
        double weight;
    };
    const Case cases[] = {
        {7, first.box_id, "B-7", 2, 0.75},
        {0, first.box_id, "B-7", 2, 0.75},  // 0 means no product: newest open box of any
        {std::nullopt, first.box_id, "B-7", 2, 0.75},
        {8, nullptr, nullptr, 0, 0.0},  // no open box of product 8
    };
    for (const Case& c : cases) {
        auto got = counters(c.product);
        EXPECT_EQ(got["lastPackNumber"], "P-2");  // the deleted newest pack is skipped
        EXPECT_EQ(got["lastBoxNumber"], "B-7");
        EXPECT_EQ(got["totalUnits"], 2);
        EXPECT_EQ(got["totalBoxes"], 1);
        EXPECT_EQ(got["boxesInPallet"], 1);
        EXPECT_EQ(got["currentBoxId"], c.box_id);
        EXPECT_EQ(got["currentBoxNumber"], c.box_number);
        EXPECT_EQ(got["unitsInBox"], c.units);
        EXPECT_DOUBLE_EQ(got["boxNetWeight"].get<double>(), c.weight);
    }
}

TEST_F(Counters, MissingTotalsRowIsAnError) {
    sql("DELETE FROM operational_totals");
    auto c = operational::get_latest_counters(db(), std::nullopt);
    ASSERT_FALSE(c);
    EXPECT_TRUE(c.error().has_prefix("read operational totals: ")) << c.error().text;
    auto lock = db().lock();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->connection().in_transaction());
}

}  // namespace
