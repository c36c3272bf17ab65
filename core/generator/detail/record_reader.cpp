/*
 * Turns JSON values into typed record fields, reporting failures as messages that name the
 * offending key. read_record walks an object or a positional array and hands each recognised value
 * to the caller's callback by field index; the typed readers suit the body of such a callback.
 * They take null as an empty optional only in their optional forms. The first error ends the
 * reading, so fields handled before it may already be stored.
 */
#include "core/generator/detail/record_reader.h"

#include <vector>

namespace generator::detail {
namespace {

// Returns the bare unexpected value, so that readers with different result types can return it
// directly.
std::unexpected<common::Error> wrong_type(const json::Json& v, std::string_view key,
                                          std::string_view expected) {
    return common::fail("invalid type for `" + std::string(key) + "`: expected " +
                        std::string(expected) + ", found " + json_type_name(v));
}

}  // namespace

// Integers and floating-point numbers get separate names, so a message can tell 80 from 80.5 where
// only integers are accepted.
const char* json_type_name(const json::Json& value) {
    switch (value.type()) {
        case json::Json::value_t::null:
            return "null";
        case json::Json::value_t::boolean:
            return "a boolean";
        case json::Json::value_t::number_integer:
        case json::Json::value_t::number_unsigned:
            return "an integer";
        case json::Json::value_t::number_float:
            return "a floating-point number";
        case json::Json::value_t::string:
            return "a string";
        case json::Json::value_t::array:
            return "an array";
        case json::Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

common::Status read_record(const json::Json& value, std::string_view record,
                           std::span<const FieldSpec> fields,
                           const std::function<common::Status(size_t, const json::Json&)>& read) {
    // Tracks presence, not content: a field given as null counts as seen, and whether null is
    // acceptable is left to the callback.
    std::vector<bool> seen(fields.size(), false);
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            // A key that matches no field falls out of this loop without a call to the callback,
            // so unknown keys are ignored.
            for (size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != key) continue;
                seen[i] = true;
                if (auto st = read(i, item); !st) return st;
                break;
            }
        }
    } else if (value.is_array()) {
        // Positions map straight to field indices, so a longer array would index past `fields`. A
        // shorter one is accepted here: two values for four fields fill the first two, and the
        // rest count as missing.
        if (value.size() > fields.size()) {
            return common::fail("invalid length " + std::to_string(value.size()) + ", expected " +
                                std::string(record) + " with at most " +
                                std::to_string(fields.size()) + " elements");
        }
        for (size_t i = 0; i < value.size(); ++i) {
            seen[i] = true;
            if (auto st = read(i, value[i]); !st) return st;
        }
    } else {
        return common::fail("invalid type: expected " + std::string(record) +
                            " as an object or array, found " + json_type_name(value));
    }
    // Runs for both forms, so an array that ends before a required field fails just as an object
    // without its key does. Optional fields that were not seen get no callback and keep what the
    // caller set beforehand.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return common::fail("missing field `" + std::string(fields[i].key) + "`");
        }
    }
    return common::ok();
}

// Integers pass too and are converted, so 203 reads as 203.0.
common::Result<double> read_number(const json::Json& v, std::string_view key) {
    if (!v.is_number()) return wrong_type(v, key, "a number");
    return v.get<double>();
}

common::Result<std::optional<double>> read_optional_number(const json::Json& v,
                                                           std::string_view key) {
    if (v.is_null()) return std::optional<double>{};
    auto n = read_number(v, key);
    if (!n) return std::unexpected(n.error());
    return std::optional<double>(*n);
}

common::Result<std::string> read_text(const json::Json& v, std::string_view key) {
    if (!v.is_string()) return wrong_type(v, key, "a string");
    return v.get<std::string>();
}

common::Result<std::optional<std::string>> read_optional_text(const json::Json& v,
                                                              std::string_view key) {
    if (v.is_null()) return std::optional<std::string>{};
    auto t = read_text(v, key);
    if (!t) return std::unexpected(t.error());
    return std::optional<std::string>(std::move(*t));
}

common::Result<bool> read_bool(const json::Json& v, std::string_view key) {
    if (!v.is_boolean()) return wrong_type(v, key, "a boolean");
    return v.get<bool>();
}

// With a max of 65535, 9100 is returned, null gives an empty optional, 70000 and -1 are invalid
// values, and 80.5 or "80" is an invalid type. A fraction-free float such as 80.0 is also refused,
// because the stored type decides.
common::Result<std::optional<std::uint64_t>> read_optional_unsigned(const json::Json& v,
                                                                    std::string_view key,
                                                                    std::uint64_t max) {
    if (v.is_null()) return std::optional<std::uint64_t>{};
    const std::string expected = "an integer within 0.." + std::to_string(max);
    // Tested first because is_number_integer is also true for unsigned values, and those above the
    // signed 64-bit maximum would not survive a read as int64.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > max) {
            return common::fail("invalid value for `" + std::string(key) + "`: expected " +
                                expected);
        }
        return std::optional<std::uint64_t>(n);
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        // The sign is tested before the cast; -1 cast to unsigned would become
        // 18446744073709551615 and pass if max were that large.
        if (n < 0 || static_cast<std::uint64_t>(n) > max) {
            return common::fail("invalid value for `" + std::string(key) + "`: expected " +
                                expected);
        }
        return std::optional<std::uint64_t>(static_cast<std::uint64_t>(n));
    }
    return wrong_type(v, key, expected);
}

}  // namespace generator::detail
