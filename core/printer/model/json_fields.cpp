/*
 * Reads the fields of one record from either JSON form while carrying a single error along. The
 * constructor checks the outer shape, each typed read goes through find or require, and once fail
 * has stored an error find answers nullptr, so the remaining reads leave their outputs alone.
 * Callers can therefore read all fields in a row and test error() once at the end, before they use
 * any output.
 */
#include "core/printer/model/json_fields.h"

#include <fmt/format.h>

namespace printer::inline model {

// The value and the key list are referenced, not copied, so both must outlive the reader.
FieldReader::FieldReader(const json::Json& value, std::span<const char* const> keys,
                         const char* type)
    : value_(value), keys_(keys) {
    // Only a too long array is refused here; a short one is accepted, and its missing tail matters
    // only when a required key falls in it.
    if (value.is_array()) {
        if (value.size() > keys.size())
            fail(fmt::format("invalid length {}, expected {} elements", value.size(), keys.size()));
    } else if (!value.is_object()) {
        fail(fmt::format("invalid type, expected struct {}", type));
    }
}

void FieldReader::fail(std::string text) {
    if (!error_) error_ = common::Error{std::move(text)};
}

const json::Json* FieldReader::find(const char* key) {
    if (error_) return nullptr;
    if (value_.is_object()) {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }
    // Indexing is sound because the constructor records an error for anything but an object or an
    // array, and find has returned by then. The key's position in keys_ is the element's index.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (std::string_view(keys_[i]) == key) return i < value_.size() ? &value_[i] : nullptr;
    return nullptr;
}

// Only a missing key fails here. A null value is returned as found, and the typed reader that
// asked for it then rejects it.
const json::Json* FieldReader::require(const char* key) {
    if (error_) return nullptr;
    const json::Json* v = find(key);
    if (!v) fail(fmt::format("missing field `{}`", key));
    return v;
}

void FieldReader::text(const char* key, std::string& out) {
    if (const auto* v = require(key)) {
        if (v->is_string())
            out = v->get<std::string>();
        else
            fail(fmt::format("invalid type for field `{}`, expected a string", key));
    }
}

void FieldReader::opt_text(const char* key, std::optional<std::string>& out) {
    const auto* v = find(key);
    if (!v || v->is_null()) return;
    if (v->is_string())
        out = v->get<std::string>();
    else
        fail(fmt::format("invalid type for field `{}`, expected a string", key));
}

void FieldReader::boolean(const char* key, bool& out) {
    if (const auto* v = require(key)) {
        if (v->is_boolean())
            out = v->get<bool>();
        else
            fail(fmt::format("invalid type for field `{}`, expected a boolean", key));
    }
}

void FieldReader::u64(const char* key, std::uint64_t& out) {
    if (const auto* v = require(key)) {
        if (auto n = as_u64(*v))
            out = *n;
        else
            fail(fmt::format("invalid value for field `{}`, expected u64", key));
    }
}

void FieldReader::u8(const char* key, std::uint8_t& out) {
    if (const auto* v = require(key)) {
        // The test on n must come before *n is read. 255 is stored, while 256 is refused instead
        // of being cut to 0 by the cast.
        if (auto n = as_u64(*v); n && *n <= 255)
            out = static_cast<std::uint8_t>(*n);
        else
            fail(fmt::format("invalid value for field `{}`, expected u8", key));
    }
}

void FieldReader::text_list(const char* key, std::vector<std::string>& out) {
    if (const auto* v = require(key)) {
        if (!v->is_array()) {
            fail(fmt::format("invalid type for field `{}`, expected a sequence", key));
            return;
        }
        // Items are appended as they are checked, so a list holding "a" and then 1 leaves "a" in
        // out along with the error.
        out.clear();
        for (const auto& item : *v) {
            if (!item.is_string()) {
                fail(fmt::format("invalid type in field `{}`, expected a string", key));
                return;
            }
            out.push_back(item.get<std::string>());
        }
    }
}

// Records no error for a missing key. The pointer refers into the JSON value given to the
// constructor and is valid only as long as that value.
const json::Json* FieldReader::optional_value(const char* key) {
    const auto* v = find(key);
    return (v && !v->is_null()) ? v : nullptr;
}

}  // namespace printer::inline model
