#pragma once
// Reader of fixed-field records (receipts, status reports) from JSON: an object read key by
// key (unknown keys ignored) or an array of the values in declared order. The first error
// wins and later reads are skipped; messages follow the form "missing field `bytes`".

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace printer::inline model {

// A JSON integer that is not negative (the reader may keep it signed or unsigned).
inline std::optional<std::uint64_t> as_u64(const json::Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// An optional value as written in records: the value, or null when absent.
template <class T>
json::OrderedJson or_null(const std::optional<T>& v) {
    if (!v) return nullptr;
    return json::OrderedJson(*v);
}

class FieldReader {
  public:
    FieldReader(const json::Json& value, std::span<const char* const> keys, const char* type);

    void text(const char* key, std::string& out);
    void opt_text(const char* key, std::optional<std::string>& out);
    void boolean(const char* key, bool& out);
    void u64(const char* key, std::uint64_t& out);
    void u8(const char* key, std::uint8_t& out);
    void text_list(const char* key, std::vector<std::string>& out);
    // The raw value of an optional key (nullptr when missing or null).
    const json::Json* optional_value(const char* key);

    const std::optional<common::Error>& error() const { return error_; }

  private:
    const json::Json* find(const char* key);
    const json::Json* require(const char* key);
    void fail(std::string text);

    const json::Json& value_;
    std::span<const char* const> keys_;
    std::optional<common::Error> error_;
};

}  // namespace printer::inline model
