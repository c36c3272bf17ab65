/*
 * Parses the text strictly from left to right, turns it into a UTC instant and formats that
 * instant's date in the station's time zone. The helpers share one position that moves forward
 * only over what matched. Every mismatch leaves local_date_text with the input unchanged, so a
 * caller cannot tell a plain date from a malformed timestamp by the result.
 */
#include "core/barcode/local_date.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace barcode {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads `count` decimal digits at `pos`; advances pos.
std::optional<int> digits(std::string_view s, size_t& pos, size_t count) {
    // `pos` moves only when all `count` digits were read, so a failed read leaves it where it was.
    if (pos + count > s.size()) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = s[pos + i];
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Seconds since 1970 of a UTC date and time, or none when the fields are out of range.
std::optional<std::time_t> utc_seconds(int year, int month, int day, int hour, int minute,
                                       int second, int offset_seconds) {
    // Negative values need no check because digits() reads no sign. Second 60 is let through for
    // leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC and carries a day past the month's end into the next month,
    // so 31 April becomes 1 May.
    std::time_t t = timegm(&tm);
    // A zone ahead of UTC shows a later clock, so its offset is taken away: 01:00 at +03:00 is
    // 22:00 UTC the day before.
    return t - offset_seconds;
}

}  // namespace

std::string local_date_text(std::string_view text) {
    size_t pos = 0;
    auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-')) return std::string(text);
    auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::string(text);
    auto day = digits(text, pos, 2);
    // A plain date ends here and goes back as it is.
    if (!day || pos >= text.size() || (text[pos] != 'T' && text[pos] != ' ')) {
        return std::string(text);
    }
    ++pos;
    auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::string(text);
    auto minute = digits(text, pos, 2);
    if (!minute) return std::string(text);
    int second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto sec = digits(text, pos, 2);
        if (!sec) return std::string(text);
        second = *sec;
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            ++pos;
            size_t start = pos;
            while (pos < text.size() && is_digit(text[pos])) ++pos;
            // A separator needs at least one digit after it. The fraction's value is dropped, as
            // it cannot change the date.
            if (pos == start) return std::string(text);
        }
    }
    if (pos >= text.size()) return std::string(text);  // no zone: already local
    int offset = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        auto oh = digits(text, pos, 2);
        if (!oh) return std::string(text);
        if (pos < text.size() && text[pos] == ':') ++pos;
        auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59) return std::string(text);
        offset = sign * (*oh * 3600 + *om * 60);
    } else {
        return std::string(text);
    }
    // Anything left after the zone makes the whole text count as no timestamp.
    if (pos != text.size()) return std::string(text);

    auto instant = utc_seconds(*year, *month, *day, *hour, *minute, second, offset);
    if (!instant) return std::string(text);
    std::tm local{};
    // Uses the station's zone rules for that instant, including summer time: 22:30 UTC on 17 May
    // is already 18 May in a zone three hours ahead.
    if (localtime_r(&*instant, &local) == nullptr) return std::string(text);
    int y = local.tm_year + 1900;
    // Keeps the year to four digits, so the date is exactly the ten characters returned below.
    if (y < 0 || y > 9999) return std::string(text);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, local.tm_mon + 1, local.tm_mday);
    return std::string(out, 10);
}

}  // namespace barcode
