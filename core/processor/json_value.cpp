/*
 * Reduces JSON values of varying types to SQL values, template texts and integers without changing
 * its input or keeping state. A value that does not fit gives NULL or no result instead of an
 * error, so the decision to refuse it lies with the caller.
 */
#include "core/processor/json_value.h"

#include <charconv>
#include <limits>

namespace processor {

using sqlite::Value;

Value json_value_to_sql(const json::Json& value) {
    const json::Json* v = &value;
    // Objects stand for the record they name; nesting is followed without recursion so a
    // deeply nested document cannot exhaust the stack.
    while (v->is_object()) {
        // {"id": {"id": 7}} takes two rounds and gives 7; {"name": "x"} stops here with NULL.
        auto id = v->find("id");
        if (id == v->end()) return nullptr;
        v = &*id;
    }
    switch (v->type()) {
        case json::Json::value_t::boolean:
            return std::int64_t{v->get<bool>() ? 1 : 0};
        case json::Json::value_t::number_integer:
            return v->get<std::int64_t>();
        case json::Json::value_t::number_unsigned: {
            auto u = v->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(u);
            }
            // 9223372036854775808 is one above the signed maximum and lands here; a double keeps
            // its size but not every digit.
            return static_cast<double>(u);
        }
        case json::Json::value_t::number_float:
            return v->get<double>();
        case json::Json::value_t::string:
            // An empty text stays an empty text and does not become NULL.
            return v->get<std::string>();
        default:
            return nullptr;
    }
}

std::string compact_json(const json::Json& value) {
    // The replace handler matters: the library's default one throws on invalid UTF-8.
    return value.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

std::string structure_text(const json::Json& value) {
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        // Dumping a text would wrap it in quotes and escape it a second time.
        return value.get<std::string>();
    }
    return compact_json(value);
}

std::string_view trim_ascii(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> read_integer_value(const json::Json& value) {
    // is_number_integer() is also true for unsigned values, so these are excluded here and get
    // their range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view text = trim_ascii(value.get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        // from_chars would accept a leading "-", so signs are refused here: "-5" gives none, "007"
        // gives 7.
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t n = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // Digits alone can still overflow: "9223372036854775808" fails here.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

std::string station_number_text(std::int64_t number) {
    std::string text = std::to_string(number);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace processor
