#pragma once
// Small helpers the record operations share: run a cached statement and read its first row,
// read typed columns out of it, and tell a UNIQUE collision from other insert failures.
// Errors are SQLite's own texts; the callers put their step's context in front.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace operational::detail {

using Row = std::vector<sqlite::Value>;
using Params = std::initializer_list<sqlite::Value>;

// First row of a query, or none when it gives no row.
common::Result<std::optional<Row>> query_row(sqlite::Connection& conn, std::string_view sql,
                                             Params params = {});

// Every row of a query.
common::Result<std::vector<Row>> query_rows(sqlite::Connection& conn, std::string_view sql,
                                            Params params = {});

// Every row of a query whose three stages report under their own contexts: "<prepare>: ..."
// when the statement cannot be prepared, "<query>: ..." when it cannot be bound, "<read>: ..."
// when a row cannot be read.
struct StageContexts {
    std::string_view prepare, query, read;
};
common::Result<std::vector<Row>> query_rows(sqlite::Connection& conn, std::string_view sql,
                                            Params params, const StageContexts& contexts);

// Runs a statement to its end; the number of rows it changed.
common::Result<std::int64_t> execute(sqlite::Connection& conn, std::string_view sql,
                                     Params params = {});

// Typed reads of a column value. INTEGER reads as a real where a real is asked for; any other
// mismatch (NULL included) is an error naming the stored type.
common::Result<std::int64_t> int_of(const sqlite::Value& v);
common::Result<double> real_of(const sqlite::Value& v);
common::Result<std::string> text_of(const sqlite::Value& v);
// NULL reads as none; other mismatches are errors.
common::Result<std::optional<std::string>> optional_text_of(const sqlite::Value& v);

// Reads the columns of one row in order; a column of the wrong type gives a default value and
// leaves the first such error in error(), checked once after all reads.
class RowReader {
  public:
    explicit RowReader(const Row& row) : row_(row) {}
    std::int64_t integer();
    double real();
    std::string text();
    std::optional<std::string> optional_text();
    const std::optional<common::Error>& error() const { return error_; }

  private:
    template <class T>
    T take(common::Result<T> value);
    const Row& row_;
    size_t next_ = 0;
    std::optional<common::Error> error_;
};

// The last failed statement on `conn` broke a UNIQUE or PRIMARY KEY constraint.
bool last_error_is_unique_violation(const sqlite::Connection& conn);

// Ends a transaction begun on `conn` (after a failure): ROLLBACK when still inside one;
// an error of the rollback is ignored, the caller reports the failure that led here.
void rollback_quietly(sqlite::Connection& conn);

}  // namespace operational::detail
