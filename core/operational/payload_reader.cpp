/*
 * Looks up fields of a JSON payload by name and converts them to C++ types, with errors that name
 * the field. The typed readers all go through member, which hides whether the payload is an object
 * or a positional array. They do not call check_shape themselves: on a payload of another type
 * they report fields as absent, so a caller wanting a shape error has to run it first.
 */
#include "core/operational/payload_reader.h"

#include <limits>

namespace operational {

// Floats are tested before the general number check, which is true for them as well; in the other
// order 5.5 would be called an integer.
std::string describe_json_value(const json::Json& v) {
    if (v.is_string()) return "string " + v.dump();
    if (v.is_boolean()) return "boolean `" + v.dump() + "`";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
    if (v.is_number()) return "integer `" + v.dump() + "`";
    if (v.is_null()) return "null";
    if (v.is_array()) return "sequence";
    return "map";
}

// The reader keeps a reference to the payload and a view of the names, so both must outlive it.
PayloadReader::PayloadReader(const json::Json& payload, std::span<const std::string_view> names)
    : payload_(payload), names_(names) {}

// Only an array that is too long is refused. With three names and two values the shape passes, and
// the third field then reads as absent.
common::Status PayloadReader::check_shape() const {
    if (payload_.is_object()) return common::ok();
    if (payload_.is_array()) {
        if (payload_.size() > names_.size()) {
            return common::fail("invalid length " + std::to_string(payload_.size()) +
                                ", expected at most " + std::to_string(names_.size()) +
                                " elements");
        }
        return common::ok();
    }
    return common::fail("invalid type: " + describe_json_value(payload_) + ", expected an object");
}

// In array form the position of the name in names_ is the index of the value, so reordering the
// names changes which value each field gets. A present null gives a pointer to a null value, not
// nullptr.
const json::Json* PayloadReader::member(std::string_view name) const {
    if (payload_.is_object()) {
        auto it = payload_.find(name);
        return it == payload_.end() ? nullptr : &*it;
    }
    if (payload_.is_array()) {
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) return i < payload_.size() ? &payload_[i] : nullptr;
        }
    }
    return nullptr;
}

std::unexpected<common::Error> PayloadReader::type_error(const json::Json& v,
                                                         std::string_view expected,
                                                         std::string_view name) const {
    return common::fail("invalid type: " + describe_json_value(v) + ", expected " +
                        std::string(expected) + " for field `" + std::string(name) + "`");
}

common::Result<std::string> PayloadReader::required_string(std::string_view name) const {
    const json::Json* v = member(name);
    if (v == nullptr) return common::fail("missing field `" + std::string(name) + "`");
    if (!v->is_string()) return type_error(*v, "a string", name);
    return v->get<std::string>();
}

// Unsigned values are checked first because a direct conversion would wrap: 9223372036854775807
// passes, 9223372036854775808 is refused. A value written as 5.0 is a float and gives a type
// error.
common::Result<std::int64_t> PayloadReader::required_i64(std::string_view name) const {
    const json::Json* v = member(name);
    if (v == nullptr) return common::fail("missing field `" + std::string(name) + "`");
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return common::fail("invalid value: integer `" + v->dump() + "`, expected i64" +
                                " for field `" + std::string(name) + "`");
        }
        return static_cast<std::int64_t>(u);
    }
    if (!v->is_number_integer()) return type_error(*v, "i64", name);
    return v->get<std::int64_t>();
}

// Integers are accepted too, so 5 is read as 5.0.
common::Result<double> PayloadReader::required_f64(std::string_view name) const {
    const json::Json* v = member(name);
    if (v == nullptr) return common::fail("missing field `" + std::string(name) + "`");
    if (!v->is_number()) return type_error(*v, "f64", name);
    return v->get<double>();
}

common::Result<std::optional<std::string>> PayloadReader::string_or_absent(
    std::string_view name) const {
    const json::Json* v = member(name);
    if (v == nullptr) return std::optional<std::string>{};
    if (!v->is_string()) return type_error(*v, "a string", name);
    return std::optional<std::string>{v->get<std::string>()};
}

// Null and absent both give none here, while string_or_absent rejects null.
common::Result<std::optional<std::string>> PayloadReader::nullable_string(
    std::string_view name) const {
    const json::Json* v = member(name);
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return type_error(*v, "a string or null", name);
    return std::optional<std::string>{v->get<std::string>()};
}

}  // namespace operational
