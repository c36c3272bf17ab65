/*
 * Runs cached statements and copies their results into owned rows, which typed readers then check
 * column by column. A query binds its parameters, steps, and copies out the columns before the
 * next step, so the rows stay valid after the statement has gone back to the cache. The readers
 * convert nothing but an integer wanted as a real; RowReader chains them over one row and gathers
 * their errors into one.
 */
#include "core/operational/detail/rows.h"

#include <sqlite3.h>

#include <span>
#include <type_traits>

namespace operational::detail {
namespace {

const char* type_name(const sqlite::Value& v) {
    return std::visit(
        [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) return "Null";
            if constexpr (std::is_same_v<T, std::int64_t>) return "Integer";
            if constexpr (std::is_same_v<T, double>) return "Real";
            if constexpr (std::is_same_v<T, std::string>) return "Text";
            // Reached only by the one alternative left, the blob.
            return "Blob";
        },
        v);
}

std::unexpected<common::Error> wrong_type(const sqlite::Value& v, std::string_view wanted) {
    return common::fail("invalid column type " + std::string(type_name(v)) + ", expected " +
                        std::string(wanted));
}

}  // namespace

// The parameters outlive the statement's run: the cache clears its bindings as it takes it back.
common::Result<std::optional<Row>> query_row(sqlite::Connection& conn, std::string_view sql,
                                             Params params) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = (*stmt)->bind_all_borrowed(std::span(params.begin(), params.size())); !s) {
        return std::unexpected(s.error());
    }
    // One step only: further rows stay unread, so a query that can match several must choose its
    // first row by its own ORDER BY.
    auto has_row = (*stmt)->step();
    if (!has_row) return std::unexpected(has_row.error());
    if (!*has_row) return std::optional<Row>{};
    Row row;
    int columns = (*stmt)->column_count();
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back((*stmt)->column_value(i));
    return std::optional<Row>{std::move(row)};
}

common::Result<std::vector<Row>> query_rows(sqlite::Connection& conn, std::string_view sql,
                                            Params params) {
    // With all three contexts empty, errors pass through as SQLite's own texts.
    return query_rows(conn, sql, params, StageContexts{});
}

common::Result<std::vector<Row>> query_rows(sqlite::Connection& conn, std::string_view sql,
                                            Params params, const StageContexts& contexts) {
    auto in_context = [](std::string_view ctx, const common::Error& e) {
        return std::unexpected(ctx.empty() ? e : common::context(ctx, e));
    };
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return in_context(contexts.prepare, stmt.error());
    if (auto s = (*stmt)->bind_all_borrowed(std::span(params.begin(), params.size())); !s) {
        return in_context(contexts.query, s.error());
    }
    std::vector<Row> rows;
    int columns = (*stmt)->column_count();
    while (true) {
        auto has_row = (*stmt)->step();
        // A failure midway drops the rows read so far, so the caller gets the whole result or an
        // error, never a part.
        if (!has_row) return in_context(contexts.read, has_row.error());
        if (!*has_row) break;
        Row row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) row.push_back((*stmt)->column_value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

common::Result<std::int64_t> execute(sqlite::Connection& conn, std::string_view sql,
                                     Params params) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(stmt.error());
    return (*stmt)->execute(std::span(params.begin(), params.size()));
}

common::Result<std::int64_t> int_of(const sqlite::Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return wrong_type(v, "Integer");
}

common::Result<double> real_of(const sqlite::Value& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    // SQLite may hand back a whole number as INTEGER, so 5 reads as 5.0. Beyond 2^53 the result
    // may round: 9007199254740993 becomes 9007199254740992.
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return wrong_type(v, "Real");
}

common::Result<std::string> text_of(const sqlite::Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return wrong_type(v, "Text");
}

common::Result<std::optional<std::string>> optional_text_of(const sqlite::Value& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return std::optional<std::string>{};
    if (auto* s = std::get_if<std::string>(&v)) return std::optional<std::string>{*s};
    return wrong_type(v, "Text");
}

template <class T>
T RowReader::take(common::Result<T> value) {
    // Later reads go on after an error, but only the first is kept. Reading (7, NULL, 'x') as
    // integer, real, integer gives 7, 0.0 and 0, and error() names Null, not Text.
    if (value) return std::move(*value);
    if (!error_) error_ = value.error();
    return T{};
}

// Stands in for a column past the row's end: an error to integer(), real() and text(), a plain
// none to optional_text().
static const sqlite::Value kMissingColumn = nullptr;

std::int64_t RowReader::integer() {
    // The position moves on even when the type is wrong, so the reads after it still meet their
    // own columns.
    return take(int_of(next_ < row_.size() ? row_[next_++] : kMissingColumn));
}
double RowReader::real() {
    return take(real_of(next_ < row_.size() ? row_[next_++] : kMissingColumn));
}
std::string RowReader::text() {
    return take(text_of(next_ < row_.size() ? row_[next_++] : kMissingColumn));
}
std::optional<std::string> RowReader::optional_text() {
    return take(optional_text_of(next_ < row_.size() ? row_[next_++] : kMissingColumn));
}

bool last_error_is_unique_violation(const sqlite::Connection& conn) {
    // The primary code is the same for NOT NULL, CHECK and foreign key failures; only the extended
    // one tells them apart. Ask before anything else runs on the connection, which would replace
    // the code.
    int code = sqlite3_extended_errcode(conn.handle());
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

void rollback_quietly(sqlite::Connection& conn) {
    // Some failures make SQLite roll back by itself, and a ROLLBACK outside a transaction is an
    // error.
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
}

}  // namespace operational::detail
