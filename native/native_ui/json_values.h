#pragma once
// How the native back end reads loosely typed values out of database rows and settings files:
// numbers and numeric texts are both accepted, blanks are never.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace native_ui {

// A number gives its decimal text; a string with at least one non-blank character is taken
// unchanged; anything else is absent.
std::optional<std::string> json_text(const nlohmann::json& value);

// An integer as it is; a float truncated toward zero and saturated (not-a-number: 0); a string
// of an optional sign and digits within range; anything else absent.
std::optional<std::int64_t> json_i64(const nlohmann::json& value);

// A number; a string holding a decimal floating-point number without blanks; else `fallback`.
double json_f64(const nlohmann::json& value, double fallback);

// A yes/no column: JSON true, or a number or numeric text other than 0.
bool json_flag(const nlohmann::json& value);

// The member `key` of an object, or null.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

}  // namespace native_ui
