#include "core/persisted/validation.h"

#include <algorithm>
#include <string>

namespace persisted {
namespace {

const json::Json* member(const json::Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool absent(const json::Json* v) {
    return v == nullptr || v->is_null();
}

common::Status key_must(std::string_view key, std::string_view what) {
    return common::fail(std::string(key) + " must be " + std::string(what));
}

bool allowed_string(const json::Json& v, Allowed allowed) {
    const auto& s = v.get_ref<const std::string&>();
    return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

}  // namespace

common::Status require_object(const json::Json& value, std::string_view name) {
    if (value.is_object()) return common::ok();
    return key_must(name, "a JSON object");
}

common::Status require_member(const json::Json& object, std::string_view key,
                              std::string_view name) {
    if (member(object, key)) return common::ok();
    return common::fail(std::string(name) + " is missing " + std::string(key));
}

common::Status require_string_member(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (v && v->is_string()) return common::ok();
    return key_must(key, "a string");
}

common::Status require_boolean(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (v && v->is_boolean()) return common::ok();
    return key_must(key, "a boolean");
}

common::Status require_integer(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (v && json::is_integer(*v)) return common::ok();
    return key_must(key, "an integer");
}

common::Status optional_string(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (absent(v) || v->is_string()) return common::ok();
    return key_must(key, "a string when present");
}

common::Status optional_number(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (absent(v) || v->is_number()) return common::ok();
    return key_must(key, "a number when present");
}

common::Status optional_boolean(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (absent(v) || v->is_boolean()) return common::ok();
    return key_must(key, "a boolean when present");
}

common::Status optional_integer(const json::Json& object, std::string_view key) {
    const json::Json* v = member(object, key);
    if (absent(v) || json::is_integer(*v)) return common::ok();
    return key_must(key, "an integer when present");
}

common::Status require_string(const json::Json& object, std::string_view key, Allowed allowed) {
    const json::Json* v = member(object, key);
    if (!v || !v->is_string()) return key_must(key, "a string");
    if (allowed_string(*v, allowed)) return common::ok();
    return common::fail(std::string(key) + " has unsupported value " +
                        v->get_ref<const std::string&>());
}

common::Status optional_one_of(const json::Json& object, std::string_view key, Allowed allowed) {
    const json::Json* v = member(object, key);
    if (absent(v) || (v->is_string() && allowed_string(*v, allowed))) return common::ok();
    return common::fail(std::string(key) + " has an unsupported value");
}

}  // namespace persisted
