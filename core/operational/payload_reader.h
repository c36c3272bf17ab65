#pragma once
// Field-by-field reading of the JSON arguments of the record operations (a pack to record, a
// box to close). The arguments arrive as a JSON object with named keys or, in array form, as
// the same values in their declared order. Messages name the field:
// "missing field `weight_netto`", "invalid type: string \"x\", expected f64 for field `boxId`".

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace operational {

// How a reader names an unexpected JSON value: "string \"x\"", "integer `5`", "floating
// point `5.0`", "boolean `true`", "null", "sequence", "map".
std::string describe_json_value(const json::Json& v);

class PayloadReader {
  public:
    // `names` are the fields in declared order (the array form's positions).
    PayloadReader(const json::Json& payload, std::span<const std::string_view> names);

    // The payload is an object or an array of at most names.size() values.
    common::Status check_shape() const;

    common::Result<std::string> required_string(std::string_view name) const;
    common::Result<std::int64_t> required_i64(std::string_view name) const;
    common::Result<double> required_f64(std::string_view name) const;
    // Absent gives none; null is a type error.
    common::Result<std::optional<std::string>> string_or_absent(std::string_view name) const;
    // Absent or null give none.
    common::Result<std::optional<std::string>> nullable_string(std::string_view name) const;
    // The raw member (nullptr when absent).
    const json::Json* member(std::string_view name) const;

  private:
    std::unexpected<common::Error> type_error(const json::Json& v, std::string_view expected,
                                              std::string_view name) const;

    const json::Json& payload_;
    std::span<const std::string_view> names_;
};

}  // namespace operational
