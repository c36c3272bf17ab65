#pragma once
// The checks a settings object must pass before it is saved. Each check looks at one key and
// answers the first failure in a fixed wording; the messages name the key alone, never the
// path to it, because the settings screens show them next to the field.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <initializer_list>
#include <string_view>

namespace persisted {

using Allowed = std::initializer_list<std::string_view>;

// "<name> must be a JSON object"
common::Status require_object(const json::Json& value, std::string_view name);
// "<name> is missing <key>"
common::Status require_member(const json::Json& object, std::string_view key,
                              std::string_view name);

// "<key> must be a string" / "... a boolean" / "... an integer" (a number written without
// fraction or exponent; 5 passes, 5.0 does not).
common::Status require_string_member(const json::Json& object, std::string_view key);
common::Status require_boolean(const json::Json& object, std::string_view key);
common::Status require_integer(const json::Json& object, std::string_view key);

// Missing and null pass: "<key> must be a string when present", "... a number when present",
// "... a boolean when present", "... an integer when present".
common::Status optional_string(const json::Json& object, std::string_view key);
common::Status optional_number(const json::Json& object, std::string_view key);
common::Status optional_boolean(const json::Json& object, std::string_view key);
common::Status optional_integer(const json::Json& object, std::string_view key);

// One of `allowed`: "<key> must be a string" when missing or not a string,
// "<key> has unsupported value <value>" for another string.
common::Status require_string(const json::Json& object, std::string_view key, Allowed allowed);
// Missing, null or one of `allowed`, else "<key> has an unsupported value".
common::Status optional_one_of(const json::Json& object, std::string_view key, Allowed allowed);

}  // namespace persisted
