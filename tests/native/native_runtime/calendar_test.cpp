/*
 * Checks the date arithmetic behind the marking date and its picker: text is parsed into a
 * calendar date, a month is stepped, and a page of 42 day cells is built for it. The parser gives
 * nothing for text that is no real date, and the page then falls back to today, so the two are
 * checked together in the last test. Today's date is passed in as an argument, which keeps the
 * results independent of the day the tests run.
 */
#include "native/native_runtime/frame/calendar.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace native_runtime {
namespace {

using namespace std::chrono;

// Builds the date without checking it: year_month_day accepts a day that does not exist, so
// callers pass real dates only.
constexpr year_month_day ymd(int y, unsigned m, unsigned d) {
    return year_month_day{year{y}, month{m}, day{d}};
}

TEST(Calendar, ParsesMarkingDates) {
    struct Case {
        const char16_t* text;
        std::optional<year_month_day> expected;
    };
    // Each part may carry a plus sign or lack its leading zero, but only the year may be negative.
    // Blanks, the no-break space included, are dropped around the text and refused inside it. 256
    // lies beyond the 0 to 255 that std::chrono::day is specified to hold, so it has to be refused
    // before the conversion.
    const Case cases[] = {
        {u"01.09.2026", ymd(2026, 9, 1)},
        {u"1.9.2026", ymd(2026, 9, 1)},
        {u"  01.09.2026\u00a0", ymd(2026, 9, 1)},
        {u"+1.+9.+2026", ymd(2026, 9, 1)},
        {u"29.02.2024", ymd(2024, 2, 29)},
        {u"1.1.-44", ymd(-44, 1, 1)},
        {u"31.02.2024", std::nullopt},
        {u"1.9.2026.", std::nullopt},
        {u"1.9", std::nullopt},
        {u"", std::nullopt},
        {u"—", std::nullopt},
        {u"-1.9.2026", std::nullopt},
        {u"1 .9.2026", std::nullopt},
        {u"1.9.10000", std::nullopt},
        {u"1.9.99999999999", std::nullopt},
        {u"256.9.2026", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parse_marking_date(text), c.expected) << text.toStdString();
    }
}

TEST(Calendar, MonthStepsCountOnlyTheirSignAndStayInTheYearRange) {
    EXPECT_EQ(shift_month(ymd(2026, 1, 1), -1), ymd(2025, 12, 1));
    EXPECT_EQ(shift_month(ymd(2025, 12, 1), 1), ymd(2026, 1, 1));
    // A step of 3 moves one month and so does -7. Year 0 is an ordinary year between -1 and 1, and
    // a step beyond -9999 or 9999 gives no month at all.
    EXPECT_EQ(shift_month(ymd(2026, 5, 1), 3), ymd(2026, 6, 1));
    EXPECT_EQ(shift_month(ymd(2026, 5, 1), -7), ymd(2026, 4, 1));
    EXPECT_EQ(shift_month(ymd(2026, 5, 1), 0), ymd(2026, 5, 1));
    EXPECT_EQ(shift_month(ymd(0, 1, 1), -1), ymd(-1, 12, 1));
    EXPECT_EQ(shift_month(ymd(9999, 12, 1), 1), std::nullopt);
    EXPECT_EQ(shift_month(ymd(-9999, 1, 1), -1), std::nullopt);
}

TEST(Calendar, PageIsSixWeeksFromTheMondayOnOrBeforeTheFirst) {
    const CalendarPage february =
        calendar_page(ymd(2021, 2, 1), u"14.02.2021"_qs, u"ru"_qs, ymd(2021, 3, 3));
    EXPECT_EQ(february.title, u"Февраль 2021"_qs);
    // February 2021 begins on a Monday and has 28 days, so cell 0 is the 1st, cell 13 the 14th,
    // cell 28 is 1 March and cell 30 is 3 March, today.
    ASSERT_EQ(february.days.size(), 42);
    const QVariantMap first = february.days[0].toMap();
    EXPECT_EQ(first.value(u"date"_qs).toString(), u"01.02.2021"_qs);
    EXPECT_EQ(first.value(u"day"_qs).toString(), u"1"_qs);
    EXPECT_TRUE(first.value(u"in_month"_qs).toBool());
    EXPECT_TRUE(february.days[13].toMap().value(u"selected"_qs).toBool());
    EXPECT_FALSE(february.days[27].toMap().value(u"today"_qs).toBool());
    EXPECT_FALSE(february.days[28].toMap().value(u"in_month"_qs).toBool());
    EXPECT_EQ(february.days[28].toMap().value(u"date"_qs).toString(), u"01.03.2021"_qs);
    EXPECT_TRUE(february.days[30].toMap().value(u"today"_qs).toBool());
    // Counting over the whole page catches a second highlighted cell, which the check of cell 13
    // alone would miss.
    int selected = 0;
    for (const QVariant& cell : february.days)
        selected += cell.toMap().value(u"selected"_qs).toBool();
    EXPECT_EQ(selected, 1);

    // September 2026 starts on a Tuesday: the grid starts on Monday 31 August. An unusable
    // marking date selects today.
    const CalendarPage september =
        calendar_page(ymd(2026, 9, 1), u"31.02.2026"_qs, u"de"_qs, ymd(2026, 9, 15));
    EXPECT_EQ(september.title, u"September 2026"_qs);
    EXPECT_EQ(september.days[0].toMap().value(u"date"_qs).toString(), u"31.08.2026"_qs);
    EXPECT_FALSE(september.days[0].toMap().value(u"in_month"_qs).toBool());
    // With 31 August in cell 0, the index of a September cell equals its day, so cell 15 is the
    // 15th.
    EXPECT_TRUE(september.days[15].toMap().value(u"selected"_qs).toBool());
    EXPECT_TRUE(september.days[15].toMap().value(u"today"_qs).toBool());
    EXPECT_EQ(calendar_page(ymd(2026, 3, 1), {}, u"uk"_qs, ymd(2026, 3, 1)).title,
              u"Березень 2026"_qs);
    // An unknown language code falls back to the Russian month name.
    EXPECT_EQ(calendar_page(ymd(2026, 3, 1), {}, u"xx"_qs, ymd(2026, 3, 1)).title, u"Март 2026"_qs);
}

}  // namespace
}  // namespace native_runtime
