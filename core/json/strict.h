#pragma once
// The one JSON reader of the system. Stricter than the library's own parser where files and
// peers are concerned: a repeated key in an object or a byte-order mark is an error (the
// library would silently keep one of the values), integers stay integers ("5") and numbers
// with a fraction or exponent stay floats ("5.0"), and every error names its position as
// "at line L column C" (1-based, columns counted in bytes).
//
// Writing goes through nlohmann::json's own dump(); ordered_json keeps insertion order
// where a file format fixes the key order.

#include "core/common/result.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Nesting deeper than this is refused instead of risking the stack on hostile input.
inline constexpr int kMaxDepth = 512;

common::Result<Json> parse(std::string_view text);
common::Result<OrderedJson> parse_ordered(std::string_view text);

// True when the value is a JSON number written without fraction or exponent.
inline bool is_integer(const Json& v) {
    return v.is_number_integer();
}

}  // namespace json
