/*
 * Turns the marking date's text into a calendar date and lays out the month page around it.
 * Parsing reads each part as a bounded integer first and then checks the combined date against the
 * real calendar. Paging works on a first-of-month date, and the grid is filled by counting days
 * from the Monday that opens it. Parser and paging share the same year bounds, so stepping cannot
 * reach a year the parser would refuse. Nothing is kept between calls; the caller holds the month
 * being shown.
 */
#include "native/native_runtime/frame/calendar.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

#include <fmt/format.h>

#include <array>
#include <limits>

namespace native_runtime {

namespace {

using namespace std::chrono;

constexpr int kMinYear = -9999;
constexpr int kMaxYear = 9999;

// The rows follow the indexes language_index returns, so a new language needs both a row here and
// an index there.
constexpr std::array<std::array<const char16_t*, 12>, 4> kMonthNames = {{
    {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль", u"Август", u"Сентябрь",
     u"Октябрь", u"Ноябрь", u"Декабрь"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
     u"October", u"November", u"December"},
    {u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September",
     u"Oktober", u"November", u"Dezember"},
    {u"Січень", u"Лютий", u"Березень", u"Квітень", u"Травень", u"Червень", u"Липень", u"Серпень",
     u"Вересень", u"Жовтень", u"Листопад", u"Грудень"},
}};

// The match is exact; any other code, an empty one included, falls back to the Russian row 0.
std::size_t language_index(const QString& language) {
    if (language == u"en") return 1;
    if (language == u"de") return 2;
    if (language == u"uk") return 3;
    return 0;
}

// Decimal digits with an optional sign; `allow_minus` for the year only.
std::optional<qint64> parse_number(QStringView text, bool allow_minus) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || (allow_minus && text.front() == u'-'))) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after every digit, so a long run of digits cannot overflow qint64. One past the
        // 32-bit maximum is let through here because -2147483648 is in range; the check after the
        // sign is applied refuses it for a positive number.
        if (value > qint64{std::numeric_limits<qint32>::max()} + 1) return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<qint32>::max()) return std::nullopt;
    return value;
}

}  // namespace

QString date_text(year_month_day date) {
    // The width of the year counts its sign: year -5 becomes "-005", which parse_marking_date
    // reads back as -5.
    return QString::fromStdString(fmt::format("{:02}.{:02}.{:04}", unsigned{date.day()},
                                              unsigned{date.month()}, int{date.year()}));
}

std::optional<year_month_day> parse_marking_date(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3) return std::nullopt;
    const auto day = parse_number(parts[0], false);
    const auto month = parse_number(parts[1], false);
    const auto year = parse_number(parts[2], true);
    // std::chrono's day and month hold values only up to 255, so a larger number is refused before
    // it could turn into a different, valid-looking one.
    if (!day || !month || !year || *day > 255 || *month > 255) return std::nullopt;
    if (*year < kMinYear || *year > kMaxYear) return std::nullopt;
    const year_month_day date{std::chrono::year{static_cast<int>(*year)},
                              std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // Day 0, month 13 and dates such as 30.02.2026 pass the number checks and are stopped here.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::optional<year_month_day> shift_month(year_month_day month_start, int step) {
    const int sign = step > 0 ? 1 : (step < 0 ? -1 : 0);
    // Months are counted through from year 0 so that a step crosses the year by itself: December
    // 2026 plus one is 2026 * 12 + 11 + 1 = 24324, which is year 2027, month index 0.
    const long n = long{int{month_start.year()}} * 12 + (unsigned{month_start.month()} - 1) + sign;
    // Integer division rounds toward zero, so a negative count needs its own rounding down:
    // January of year 0 less one month gives n = -1, year -1 and month index 11, December.
    const long new_year = n >= 0 ? n / 12 : -((-n + 11) / 12);
    const long new_month = n - new_year * 12;
    if (new_year < kMinYear || new_year > kMaxYear) return std::nullopt;
    return year_month_day{std::chrono::year{static_cast<int>(new_year)},
                          std::chrono::month{static_cast<unsigned>(new_month + 1)},
                          std::chrono::day{1}};
}

CalendarPage calendar_page(year_month_day month_start, const QString& marking_date,
                           const QString& language, year_month_day today) {
    CalendarPage page;
    const auto index = static_cast<std::size_t>(unsigned{month_start.month()} - 1);
    page.title = QString::fromUtf16(kMonthNames[language_index(language)][index]) + u' ' +
                 QString::number(int{month_start.year()});
    const year_month_day selected = parse_marking_date(marking_date).value_or(today);
    const sys_days first{year_month_day{month_start.year(), month_start.month(), day{1}}};
    // Monday = 0 through Sunday = 6.
    const unsigned offset = (weekday{first}.c_encoding() + 6) % 7;
    const sys_days grid_start = first - days{offset};
    // Six full weeks are needed because a 31-day month that begins on a Sunday takes 6 + 31 = 37
    // cells, more than five rows hold.
    for (int i = 0; i < 42; ++i) {
        const year_month_day cell{grid_start + days{i}};
        QVariantMap row;
        row[QStringLiteral("date")] = date_text(cell);
        row[QStringLiteral("day")] = QString::number(unsigned{cell.day()});
        row[QStringLiteral("in_month")] =
            cell.year() == month_start.year() && cell.month() == month_start.month();
        row[QStringLiteral("selected")] = cell == selected;
        row[QStringLiteral("today")] = cell == today;
        page.days.append(row);
    }
    return page;
}

// Reads the clock on every call, so a page built after midnight marks the new day.
year_month_day local_today() {
    const QDate date = QDate::currentDate();
    return year_month_day{std::chrono::year{date.year()},
                          std::chrono::month{static_cast<unsigned>(date.month())},
                          std::chrono::day{static_cast<unsigned>(date.day())}};
}

}  // namespace native_runtime
