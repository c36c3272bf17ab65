// The date picker in the real station window, answered by the runtime's calendar handlers.

#include "native/native_runtime/frame/runtime.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

namespace weighing {
namespace {

// Opens the picker on 15 January 2026 with 5 March as today, so the marked day and today lie in
// different months and a mix-up of the two shows. The runtime is built on the station's root state
// and declared after it, so it is destroyed first.
class DatePicker : public testing::Test {
  protected:
    explicit DatePicker(int width = 1366, int height = 768)
        : station(width, height), runtime(station.root(), nullptr, native_runtime::Switches{}) {
        runtime.mode = native_runtime::Mode::ui_only;
        // The layout of the days and the answers to clicks come from these handlers, so they are
        // installed before prepare_date_picker and the first click.
        native_runtime::install_handlers(runtime);
        station.root().set_marking_date(u"15.01.2026"_qs);
        station.root().set_today_date(u"05.03.2026"_qs);
        station.root().prepare_date_picker();
        station.root().set_date_picker_visible(true);
        station.settle();
    }
    // A missing item reads as an empty string, so the comparison in the test fails instead of
    // crashing.
    QString text_of(const QString& name) {
        QQuickItem* item = station.item(name);
        return item ? item->property("text").toString() : QString();
    }

    native_test::StationWindow station;
    native_runtime::NativeRuntime runtime;
};

TEST_F(DatePicker, OpensOnTheMarkingDateAndBrowsesByMonth) {
    EXPECT_EQ(text_of(u"DatePickerMonthTitle"_qs), u"Январь 2026"_qs);
    // 1 January 2026 is a Thursday: the 15th is cell 3 + 14.
    EXPECT_EQ(text_of(u"DatePickerDay17Caption"_qs), u"15"_qs);
    EXPECT_EQ(station.item(u"DatePickerDay17"_qs)->property("color").value<QColor>(),
              QColor(u"#059669"_qs));
    // The weeks start on Monday, so the three cells before Thursday the 1st show 29, 30 and 31
    // December.
    EXPECT_EQ(text_of(u"DatePickerDay0Caption"_qs), u"29"_qs);
    station.click(u"DatePickerPrevMonth"_qs);
    // Stepping back from January also has to take the year back. The two steps forward then cross
    // the same boundary the other way and land on February.
    EXPECT_EQ(text_of(u"DatePickerMonthTitle"_qs), u"Декабрь 2025"_qs);
    station.click(u"DatePickerNextMonth"_qs);
    station.click(u"DatePickerNextMonth"_qs);
    EXPECT_EQ(text_of(u"DatePickerMonthTitle"_qs), u"Февраль 2026"_qs);
    // Close keeps the marking date; the next opening shows its month again.
    station.click(u"DatePickerClose"_qs);
    EXPECT_FALSE(station.root().date_picker_visible());
    EXPECT_EQ(station.root().marking_date(), u"15.01.2026"_qs);
    // Browsing left the title on February, so January below cannot be left over from the last
    // view.
    station.root().prepare_date_picker();
    station.root().set_date_picker_visible(true);
    EXPECT_EQ(text_of(u"DatePickerMonthTitle"_qs), u"Январь 2026"_qs);
}

TEST_F(DatePicker, ADayOrTodayBecomesTheMarkingDate) {
    station.click(u"DatePickerNextMonth"_qs);
    // February 2026 starts on a Sunday: the first cell is Monday 26 January, which is taken too.
    station.click(u"DatePickerDay0"_qs);
    EXPECT_EQ(station.root().marking_date(), u"26.01.2026"_qs);
    EXPECT_FALSE(station.root().date_picker_visible());

    // The picker was last showing February, yet the button offers the date in today_date, whatever
    // month is on view.
    station.root().set_date_picker_visible(true);
    EXPECT_EQ(station.item(u"DatePickerToday"_qs)->property("caption").toString(),
              u"СЕГОДНЯ · 05.03.2026"_qs);
    station.click(u"DatePickerToday"_qs);
    EXPECT_EQ(station.root().marking_date(), u"05.03.2026"_qs);
    EXPECT_FALSE(station.root().date_picker_visible());
}

// Only the geometry is tested, so no runtime is set up. Each case gives the card's rectangle in
// the window, its inner padding and the size of one day cell.
TEST(DatePickerLayout, CardGridAndButtonsFollowTheSizeClass) {
    struct Case {
        int width;
        int height;
        QRectF card;
        double inset;
        double cell_width;
        double cell_height;
    };
    // The card is centred: (1366 - 620) / 2 = 373 and (768 - 620) / 2 = 74. A cell is the width
    // inside the padding, less six gaps, divided by seven: in the short window (620 - 2 * 18 - 6 *
    // 4) / 7 = 80.
    const Case cases[] = {
        {1366, 768, {373, 74, 620, 620}, 24, (572.0 - 36) / 7, 44},
        {1366, 700, {373, 74, 620, 552}, 18, (584.0 - 24) / 7, 40},
        {1700, 1000, {470, 190, 760, 620}, 24, (712.0 - 36) / 7, 44},
    };
    for (const Case& c : cases) {
        native_test::StationWindow station(c.width, c.height);
        station.root().set_date_picker_visible(true);
        QQuickItem* card = station.item(u"DatePickerDialogCard"_qs);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), c.card)
            << c.width << "x" << c.height;
        QQuickItem* cell = station.item(u"DatePickerDay8"_qs);
        EXPECT_NEAR(cell->width(), c.cell_width, 1e-6) << c.width << "x" << c.height;
        EXPECT_NEAR(cell->height(), c.cell_height, 1e-6) << c.width << "x" << c.height;
        QQuickItem* close = station.item(u"DatePickerClose"_qs);
        // The Close button's lower right corner, taken in the card's coordinates, must sit on the
        // padding at both edges: with a 24 px inset in a 620 by 620 card, at 596, 596.
        const QPointF close_end = close->mapToItem(card, QPointF(close->width(), close->height()));
        EXPECT_NEAR(close_end.x(), c.card.width() - c.inset, 1e-6);
        EXPECT_NEAR(close_end.y(), c.card.height() - c.inset, 1e-6);
    }
}

}  // namespace
}  // namespace weighing
