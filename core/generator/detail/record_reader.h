#pragma once
// Reads a fixed-field record from a JSON value, in either of the two forms the station
// accepts: an object read key by key (unknown keys ignored) or an array holding the values in
// the record's declared key order. Field readers return errors that name the key; the record
// reader adds nothing but the record's missing-field and shape errors.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace generator::detail {

struct FieldSpec {
    std::string_view key;
    bool required = false;
};

// Calls read(index, value) for every field present (null included) in declaration order of
// the input; then fails with "missing field `<key>`" for the first required field not seen.
common::Status read_record(const json::Json& value, std::string_view record,
                           std::span<const FieldSpec> fields,
                           const std::function<common::Status(size_t, const json::Json&)>& read);

const char* json_type_name(const json::Json& value);

common::Result<double> read_number(const json::Json& v, std::string_view key);
common::Result<std::optional<double>> read_optional_number(const json::Json& v,
                                                           std::string_view key);
common::Result<std::string> read_text(const json::Json& v, std::string_view key);
common::Result<std::optional<std::string>> read_optional_text(const json::Json& v,
                                                              std::string_view key);
common::Result<bool> read_bool(const json::Json& v, std::string_view key);
// An integer within 0..max; a fraction, a sign or a float form such as 203.0 is refused.
common::Result<std::optional<std::uint64_t>> read_optional_unsigned(const json::Json& v,
                                                                    std::string_view key,
                                                                    std::uint64_t max);

}  // namespace generator::detail
