/*
 * Formats clock readings and paths as the text and numbers used in messages, names and records.
 * The variants without an argument read the clock once and pass that reading to the time-point
 * functions, so the two forms agree. No state is kept between calls.
 */
#include "core/transfer/texts.h"

#include "core/common/text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace transfer {
namespace {

using namespace std::chrono;

}  // namespace

std::optional<std::string> rfc3339_utc(system_clock::time_point t) {
    // Rounds down, not toward zero, so the time within the day is never negative: one second
    // before 1970 gives 1969-12-31 and 23:59:59.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    int y = static_cast<int>(ymd.year());
    if (y < 0 || y > 9999) return std::nullopt;
    auto in_day = floor<nanoseconds>(t - day);
    hh_mm_ss<nanoseconds> hms{in_day};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02lld", y,
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<long long>(hms.seconds().count()));
    std::string out = buf;
    long long frac = hms.subseconds().count();
    if (frac != 0) {
        // The padding to nine digits keeps the place value: 50 ms is 50000000 ns, printed
        // "050000000" and trimmed to ".05". A nonzero fraction has a nonzero digit, so the
        // trimming stops before the string is empty.
        std::snprintf(buf, sizeof buf, "%09lld", frac);
        std::string digits = buf;
        while (digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    out += "Z";
    return out;
}

std::string current_timestamp_text() {
    auto now = system_clock::now();
    if (auto text = rfc3339_utc(now)) return *text;
    return std::to_string(floor<seconds>(now).time_since_epoch().count());
}

std::uint64_t unix_nanos(system_clock::time_point t) {
    auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

std::uint64_t unix_nanos_now() {
    return unix_nanos(system_clock::now());
}

std::string display_text(const std::filesystem::path& path) {
    return common::utf8_lossy(path.native());
}

std::string lower_extension(const std::filesystem::path& path) {
    std::string name = path.filename().native();
    auto dot = name.rfind('.');
    // A name such as ".msi" counts as having no extension, while "a.b.MSI" gives "msi".
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    if (!common::is_valid_utf8(ext)) return {};
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

}  // namespace transfer
