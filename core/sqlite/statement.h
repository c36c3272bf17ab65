#pragma once
// One prepared SQLite statement: bind by position, step, read columns. Owned by one thread at
// a time (the connection it belongs to is opened without SQLite's own mutex). Errors carry
// SQLite's own error text; callers put their context in front of it.

#include "core/common/result.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

struct Blob {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
};

// A parameter or column value by SQLite storage class; nullptr is SQL NULL.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

enum class ColumnType { Null, Integer, Real, Text, Blob };

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int parameter_count() const;
    common::Status bind(int index, const Value& value);  // index 1-based, as in SQL "?1"
    // Binds ?1..?n; a list whose length differs from the statement's parameter count fails
    // with "wrong number of parameters: got <n>, needed <m>".
    common::Status bind_all(std::span<const Value> values);
    common::Status bind_all(std::initializer_list<Value> values) {
        return bind_all(std::span(values.begin(), values.size()));
    }
    // bind_all without copying texts and blobs: `values` must stay as they are until the
    // statement is reset (reset(), or the cache taking a CachedStatement back).
    common::Status bind_all_borrowed(std::span<const Value> values);

    // true: a row is ready to read; false: the statement has finished.
    common::Result<bool> step();
    // Binds, runs to the end and answers the number of rows changed; keeps no binding.
    common::Result<std::int64_t> execute(std::span<const Value> values = {});
    common::Result<std::int64_t> execute(std::initializer_list<Value> values) {
        return execute(std::span(values.begin(), values.size()));
    }
    // Ready for another run: rewinds and clears the bindings.
    void reset();

    int column_count() const;
    std::string column_name(int index) const;
    ColumnType column_type(int index) const;
    std::int64_t column_int64(int index) const;
    double column_double(int index) const;
    std::string column_text(int index) const;  // raw bytes, not checked for UTF-8
    std::optional<std::string> column_optional_text(int index) const;  // NULL: nullopt
    Blob column_blob(int index) const;
    Value column_value(int index) const;

    sqlite3_stmt* handle() const { return stmt_; }

  private:
    common::Error last_error() const;
    common::Status bind_value(int index, const Value& value, bool borrowed);
    common::Status bind_values(std::span<const Value> values, bool borrowed);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace sqlite
