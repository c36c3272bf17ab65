#pragma once
// The date picker's month: the marking date read from its "DD.MM.YYYY" text, the month moved
// by one step, and the six-week grid of day cells with the month's title. Pure functions of
// their arguments: "today" is passed in (the station's local date), so tests fix it.

#include <QString>
#include <QVariantList>

#include <chrono>
#include <optional>

namespace native_runtime {

// Day and month of at most 255 with an optional "+", a signed 32-bit year, exactly three parts
// separated by points, naming a real date in the years -9999..9999; none otherwise. Blanks
// around the text are ignored.
std::optional<std::chrono::year_month_day> parse_marking_date(const QString& text);

// "DD.MM.YYYY" of `date`.
QString date_text(std::chrono::year_month_day date);

// The first day of the month `step` months after `month_start` (only the sign of `step`
// counts); none when that would leave the years -9999..9999.
std::optional<std::chrono::year_month_day> shift_month(std::chrono::year_month_day month_start,
                                                       int step);

struct CalendarPage {
    QString title;  // "Август 2026", month name in the language
    // 42 maps with the fields date ("01.09.2026"), day ("1"), in_month, selected, today; the
    // first cell is the Monday on or before the first of the month.
    QVariantList days;
};

// The page of the month that starts at `month_start`; the selected day is the marking date,
// or today when it does not parse.
CalendarPage calendar_page(std::chrono::year_month_day month_start, const QString& marking_date,
                           const QString& language, std::chrono::year_month_day today);

// The station's local date.
std::chrono::year_month_day local_today();

}  // namespace native_runtime
