/*
 * Reads loosely typed JSON without throwing on a wrong type: each reader tests the type, converts
 * what it accepts and otherwise answers with an absent value or the caller's fallback. member
 * feeds the readers, since the null it gives for a missing key is simply one more value they turn
 * down.
 */
#include "native/native_ui/json_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace native_ui {

namespace {
// Has static lifetime because member returns a reference; a local null would dangle.
const nlohmann::json kNull;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

std::optional<std::string> json_text(const nlohmann::json& value) {
    if (value.is_number()) return value.dump();
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
    return text;
}

std::optional<std::int64_t> json_i64(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Tested before the signed read, which would turn 2^63 into a negative number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Not-a-number fails both range tests below, and casting it to an integer is undefined.
        if (std::isnan(d)) return 0;
        // The bound is 2^63, as the largest int64 has no exact double; smaller doubles cast
        // without overflow.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    // from_chars refuses a leading plus, so one is removed; "++5" is still turned down.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be used up: "12kg" and "1.5" are absent, not 12 and 1.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

double json_f64(const nlohmann::json& value, double fallback) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return fallback;
    std::string_view text = value.get_ref<const std::string&>();
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return fallback;
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size()) return fallback;
    return out;
}

bool json_flag(const nlohmann::json& value) {
    // Fractions are truncated by json_i64 first, so 0.5 reads as false.
    return value == true || json_i64(value).value_or(0) != 0;
}

}  // namespace native_ui
