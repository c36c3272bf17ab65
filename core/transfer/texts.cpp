#include "core/transfer/texts.h"

#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace transfer {
namespace {

using namespace std::chrono;

// The JSON writer already knows UTF-8: strict writing refuses ill-formed bytes, the
// replacing mode puts U+FFFD in their place.
bool valid_utf8(std::string_view in) {
    try {
        (void)nlohmann::json(std::string(in)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> rfc3339_utc(system_clock::time_point t) {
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

std::string new_uuid_v4() {
    std::array<unsigned char, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        // OpenSSL's generator failing means the system has no entropy source at all; the
        // id still has to be unique within this station, which the clock gives.
        std::uint64_t n = unix_nanos_now();
        for (std::size_t i = 0; i < 8; ++i) b[i] ^= static_cast<unsigned char>(n >> (8 * i));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[b[i] >> 4]);
        out.push_back(kHex[b[i] & 0x0F]);
    }
    return out;
}

std::string lossy_utf8(std::string_view in) {
    if (valid_utf8(in)) return std::string(in);
    std::string quoted = nlohmann::json(std::string(in))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

std::string display_text(const std::filesystem::path& path) {
    return lossy_utf8(path.native());
}

std::string lower_extension(const std::filesystem::path& path) {
    std::string name = path.filename().native();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    if (!valid_utf8(ext)) return {};
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

}  // namespace transfer
