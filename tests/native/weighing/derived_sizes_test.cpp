/*
 * Checks the arithmetic that turns a window's size into a layout. The path runs in steps:
 * logical_size divides the pixel size by the screen's scale, size_classes sorts the result into
 * flags, and derive_sizes takes size, flags and the operator's collapse choice to the measures of
 * rail, content and dialogs. RootState is the entry that receives raw window sizes, and it must
 * replace unusable ones before they reach these steps.
 */
#include "native/weighing/derived_sizes.h"
#include "native/weighing/root_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace weighing {
namespace {

TEST(SizeClasses, FollowTheThresholdsOnBothSidesOfEachBoundary) {
    struct Case {
        double width, height;
        SizeClasses expected;
    };
    // Flags that a case leaves out are expected to be false. The lower bounds belong to the larger
    // class: 1120 is no longer narrow, 1280 no longer compact and 720 no longer short, while 1600
    // is already wide and 900 already tall.
    const Case cases[] = {
        {1119, 800, {.compact_window = true, .narrow_window = true}},
        {1120, 800, {.compact_window = true}},
        {1279, 800, {.compact_window = true}},
        {1280, 800, {}},
        {1599, 800, {}},
        {1600, 800, {.wide_window = true}},
        {1366, 719, {.short_window = true}},
        {1366, 720, {}},
        {1366, 899, {}},
        {1366, 900, {.tall_window = true}},
        {1024, 600, {.compact_window = true, .narrow_window = true, .short_window = true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_classes({c.width, c.height}), c.expected) << c.width << "x" << c.height;
    }
}

TEST(SizeClasses, LogicalSizeDividesByTheScaleWithAFloorForBrokenScales) {
    EXPECT_EQ(size_classes(logical_size(2560, 1440, 2.0)), size_classes({1280, 720}));
    // This is 2^-23. NaN, zero, a negative scale and 1e-9, which is smaller still, are all
    // replaced by it, so a 1 px width becomes 8388608 and not infinity, NaN or a negative size.
    const double floor = 1.0 / (1 << 23);
    for (double scale : {std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0, 1e-9}) {
        const LogicalSize size = logical_size(1, 1, scale);
        EXPECT_DOUBLE_EQ(size.width, 1 / floor) << scale;
    }
}

TEST(DerivedSizes, RailContentAndDialogsFollowTheClasses) {
    struct Case {
        LogicalSize size;
        bool user_collapsed;
        double rail, padding, content_width, content_offset, gap, chip, dialog, panel_height;
    };
    // Unless the content is capped, its width is the window less the rail: 1280 - 256 = 1024. One
    // pixel less makes the window compact, and the rail drops to 72. At 2560 the room is 2280, so
    // the 1920 band is moved in by (2280 - 1920) / 2 = 180.
    const Case cases[] = {
        // The smallest window: collapsed rail, tightest paddings.
        {{1024, 600}, false, 64, 12, 960, 0, 16, 34, 720, 576},
        {{1280, 800}, false, 256, 36, 1024, 0, 24, 38, 720, 700},
        {{1279, 800}, false, 72, 24, 1207, 0, 24, 34, 720, 700},
        // Wide: the band stops at 1920 and is centred right of the rail.
        {{2560, 1440}, false, 280, 48, 1920, 180, 28, 38, 900, 840},
        // The operator's own collapse keeps the rail narrow on a wide window.
        {{1600, 900}, true, 72, 48, 1528, 0, 28, 38, 900, 836},
    };
    for (const auto& c : cases) {
        const DerivedSizes d = derive_sizes(c.size, size_classes(c.size), c.user_collapsed);
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        EXPECT_EQ(d.nav_rail_width, c.rail);
        EXPECT_EQ(d.content_padding, c.padding);
        EXPECT_EQ(d.content_width, c.content_width);
        EXPECT_EQ(d.content_offset_x, c.content_offset);
        EXPECT_EQ(d.column_gap, c.gap);
        EXPECT_EQ(d.status_chip_height, c.chip);
        EXPECT_EQ(d.dialog_width, c.dialog);
        EXPECT_EQ(d.operator_panel_height, c.panel_height);
    }
}

TEST(DerivedSizes, BoxFillNeverPassesTheFullWidth) {
    // A total of zero gives an empty bar instead of a division by zero, and a negative count is
    // empty too. 15 of 10 is held at the full 200.
    EXPECT_EQ(box_fill_width(268, 3, 0), 0);
    EXPECT_EQ(box_fill_width(268, -2, 10), 0);
    EXPECT_EQ(box_fill_width(200, 5, 10), 100);
    EXPECT_EQ(box_fill_width(200, 15, 10), 200);
}

TEST(RootWindowSize, SizesThatAreNotPositiveOrFiniteFallBackTo1366x768) {
    RootState root;
    // One bad side discards the pair: with a NaN width, even the usable height of 900 is replaced
    // by 768.
    for (auto [w, h] : {std::pair{0.0, 768.0},
                        {1366.0, -5.0},
                        {std::numeric_limits<double>::infinity(), 768.0},
                        {std::numeric_limits<double>::quiet_NaN(), 900.0}}) {
        // 1000 by 650 is both compact and short, so the false flags below prove that the fallback
        // recomputes the classes as well as the two sizes.
        root.apply_window_size(1000, 650, 1);  // something else first
        root.apply_window_size(w, h, 1);
        EXPECT_EQ(root.window_width(), 1366) << w << "x" << h;
        EXPECT_EQ(root.root_window_height(), 768);
        EXPECT_FALSE(root.compact_window());
        EXPECT_FALSE(root.short_window());
    }
}

}  // namespace
}  // namespace weighing
