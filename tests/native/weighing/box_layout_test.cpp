/*
 * Checks how solve_box divides a row's length among its cells and how box_minimum and
 * box_preferred add up what a row needs. A cell starts at its preferred size, or at its minimum if
 * that is larger, and the length left over or lacking is then shared by stretch factor within each
 * cell's limits. The box argument holds the gap between cells and the padding at the two ends.
 * Expected sizes are worked out by hand from these rules.
 */
#include "native/weighing/box_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace weighing {
namespace {

// Builds a row of equal cells with no upper limit. The tests often pass a preferred size below the
// minimum, such as 12 against 40, and such a cell starts at 40.
std::vector<BoxCell> keys(int count, double minimum, double preferred, double stretch) {
    return std::vector<BoxCell>(static_cast<std::size_t>(count),
                                BoxCell{minimum, preferred, kUnboundedLength, stretch});
}

TEST(BoxLayout, EqualStretchSharesTheRowEvenly) {
    // Ten keys have nine gaps: 980 - 9 * 4 = 944, so each key gets 94.4. With eleven keys, 940 is
    // left for them.
    const auto row1 = solve_box(keys(10, 40, 12, 1), 980, {4, 0, 0});
    ASSERT_EQ(row1.size(), 10u);
    for (const BoxSpan& key : row1) EXPECT_NEAR(key.size, 94.4, 1e-9);
    const auto row2 = solve_box(keys(11, 40, 12, 1), 980, {4, 0, 0});
    for (std::size_t k = 0; k < row2.size(); ++k) {
        EXPECT_NEAR(row2[k].size, 940.0 / 11, 1e-9);
        EXPECT_NEAR(row2[k].position, k * (940.0 / 11 + 4), 1e-9);
    }
}

TEST(BoxLayout, CellsWithoutStretchKeepTheirStartSize) {
    auto row4 = keys(11, 40, 14, 1);
    row4.front().stretch = 0;
    row4.back().stretch = 0;
    const auto spans = solve_box(row4, 980, {4, 0, 0});
    EXPECT_DOUBLE_EQ(spans.front().size, 40);
    EXPECT_DOUBLE_EQ(spans.back().size, 40);
    // The two outer keys hold 40 each, so the nine between them share 980 - 40 - 80 = 860.
    for (std::size_t k = 1; k < 10; ++k) EXPECT_NEAR(spans[k].size, 860.0 / 9, 1e-9);
    EXPECT_NEAR(spans.back().position + spans.back().size, 980, 1e-9);
}

TEST(BoxLayout, SpareLengthGoesByFactorAfterThePreferredSizes) {
    // Row 5 with wide captions: the space, clear and done keys start at their captions and
    // take 3/10, 2/10 and 2/10 of what is left.
    std::vector<BoxCell> row5 = {{40, 30, kUnboundedLength, 1},  {40, 30, kUnboundedLength, 1},
                                 {40, 30, kUnboundedLength, 1},  {40, 100, kUnboundedLength, 3},
                                 {40, 110, kUnboundedLength, 2}, {40, 80, kUnboundedLength, 2}};
    const auto spans = solve_box(row5, 980, {4, 0, 0});
    // The starting sizes add up to 410 and the gaps to 20, which leaves 550. The factors sum to
    // 10, so the first key ends at 40 + 55 = 95 and the fourth at 100 + 165 = 265.
    const double left = 980 - 5 * 4 - (3 * 40 + 100 + 110 + 80);
    EXPECT_NEAR(spans[0].size, 40 + left / 10, 1e-9);
    EXPECT_NEAR(spans[3].size, 100 + left * 3 / 10, 1e-9);
    EXPECT_NEAR(spans[4].size, 110 + left * 2 / 10, 1e-9);
    EXPECT_NEAR(spans[5].size, 80 + left * 2 / 10, 1e-9);
}

TEST(BoxLayout, ATooShortBoxKeepsEveryMinimumAndOverflows) {
    const auto spans = solve_box(keys(11, 40, 12, 1), 430, {4, 0, 0});
    for (const BoxSpan& key : spans) EXPECT_DOUBLE_EQ(key.size, 40);
    // Eleven minimums and ten gaps make 440 + 40 = 480, so the row runs 50 past the box instead of
    // squeezing a key.
    EXPECT_DOUBLE_EQ(spans.back().position + spans.back().size, 480);
    // At exactly the minimum width every key is at its minimum.
    const auto exact = solve_box(keys(11, 40, 12, 1), 500, {4, 10, 10});
    EXPECT_DOUBLE_EQ(exact.front().position, 10);
    for (const BoxSpan& key : exact) EXPECT_DOUBLE_EQ(key.size, 40);
    EXPECT_DOUBLE_EQ(exact.back().position + exact.back().size, 490);
}

TEST(BoxLayout, AShortfallIsTakenBackByStretchAndNotBelowTheMinimum) {
    std::vector<BoxCell> cells = {{10, 100, kUnboundedLength, 1},
                                  {50, 100, kUnboundedLength, 1},
                                  {0, 100, kUnboundedLength, 0}};
    const auto spans = solve_box(cells, 200, {});
    // 100 too much: half from each stretched cell would put the second at 50, its minimum;
    // the third has no stretch and keeps its size.
    EXPECT_DOUBLE_EQ(spans[0].size, 50);
    EXPECT_DOUBLE_EQ(spans[1].size, 50);
    EXPECT_DOUBLE_EQ(spans[2].size, 100);
    const auto tighter = solve_box(cells, 150, {});
    // Now 150 is too much. An even split would take 75 from each stretched cell, but the second
    // can give only 50 and the first only 90. The last 10 comes from the cell without stretch,
    // which gives way only once the others are at their minimum.
    EXPECT_DOUBLE_EQ(tighter[0].size, 10);
    EXPECT_DOUBLE_EQ(tighter[1].size, 50);
    EXPECT_DOUBLE_EQ(tighter[2].size, 90);
}

TEST(BoxLayout, CellsAtTheirMaximumPassTheRestOn) {
    std::vector<BoxCell> cells = {
        {0, 0, 50, 5}, {0, 0, kUnboundedLength, 6}, {0, 20, kUnboundedLength, 0}};
    // After two gaps and the fixed 20, 280 is left. By factor the first cell would take 5/11 of
    // it, about 127, but it stops at 50 and the second takes the other 230.
    const auto spans = solve_box(cells, 320, {10, 0, 0});
    EXPECT_DOUBLE_EQ(spans[0].size, 50);
    EXPECT_DOUBLE_EQ(spans[1].size, 230);
    EXPECT_DOUBLE_EQ(spans[2].size, 20);
    EXPECT_DOUBLE_EQ(spans[2].position, 300);
    // No cell with a stretch: the rest is shared equally among those that can grow.
    const auto equal = solve_box(keys(4, 0, 10, 0), 100, {});
    for (const BoxSpan& cell : equal) EXPECT_DOUBLE_EQ(cell.size, 25);
}

TEST(BoxLayout, ReportsWhatItsCellsNeed) {
    auto row = keys(11, 40, 12, 1);
    EXPECT_DOUBLE_EQ(box_minimum(row, {4, 10, 10}), 500);
    // The preferred 12 is below the minimum 40, so the preferred length equals the minimum: 440 +
    // 40 + 20 = 500.
    EXPECT_DOUBLE_EQ(box_preferred(row, {4, 10, 10}), 500);
    EXPECT_DOUBLE_EQ(box_minimum(keys(11, 52, 0, 1), {6, 12, 12}), 656);
    EXPECT_DOUBLE_EQ(box_minimum(keys(11, 34, 0, 1), {4, 8, 8}), 430);
    EXPECT_TRUE(solve_box({}, 100, {}).empty());
}

}  // namespace
}  // namespace weighing
