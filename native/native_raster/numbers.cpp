/*
 * Turns JSON values into numbers and numbers into dots, integers or text. Reading goes through
 * read_number, and finite_member drops infinities and NaN on top of it, so number_or falls back
 * for those too. The rounding helpers all end in saturate, which keeps out-of-range doubles from
 * reaching an integer cast.
 */
#include "native/native_raster/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace native_raster {

namespace {

// Converting a double outside the range of Int is undefined behaviour, so the limits are handled
// before the cast and NaN becomes 0.
template <class Int>
Int saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    // The largest 64-bit value is not exact as a double: it rounds up to 2^63, which no longer
    // fits. With >= that value saturates too, where > would let it reach the cast.
    if (v >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(v);
}

std::optional<double> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars takes no sign of its own beyond '-', and a second sign is not a number.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    // The whole text must be consumed, so "12mm" is refused rather than read as 12.
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double reads as infinity, too small as zero, like strtod.
        value = std::abs(value) < 1 ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<double> read_number(const json::Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parse_decimal(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<double> finite_member(const json::Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    const auto v = read_number(*it);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

double number_or(const json::Json& object, std::string_view key, double fallback) {
    return finite_member(object, key).value_or(fallback);
}

const std::string* string_member(const json::Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    // Points into the JSON value itself, so it is valid only while that value lives unchanged.
    return &it->get_ref<const std::string&>();
}

std::string element_id(const json::Json& element) {
    const std::string* id = string_member(element, "id");
    return id ? *id : std::string();
}

std::int32_t round_to_i32(double v) {
    return saturate<std::int32_t>(std::round(v));
}

std::int64_t round_to_i64(double v) {
    return saturate<std::int64_t>(std::round(v));
}

std::uint64_t round_to_u64(double v) {
    return saturate<std::uint64_t>(std::round(v));
}

std::int32_t to_dots(double v, float scale) {
    // The position is narrowed to float before multiplying, so the rounding sees a float product.
    const float product = static_cast<float>(v) * scale;
    return saturate<std::int32_t>(std::round(product));
}

std::int32_t to_size_dots(double v, float scale) {
    return std::max<std::int32_t>(to_dots(v, scale), 1);
}

std::string shortest_decimal(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<int> quarter_turns(double rotation) {
    double r = std::fmod(rotation, 360.0);
    // fmod keeps the sign of its first argument: -90 stays -90 and becomes 270 here, giving 3
    // turns.
    if (r < 0) r += 360.0;
    const double q = std::round(r / 90.0);
    if (std::abs(r - 90.0 * q) > 0.01) return std::nullopt;
    // An angle just under a full turn rounds to q = 4, so 359.995 comes back as 0 turns.
    return static_cast<int>(static_cast<std::int64_t>(q) % 4);
}

}  // namespace native_raster
