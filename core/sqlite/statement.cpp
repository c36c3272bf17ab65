/*
 * Wraps one prepared statement from binding through stepping to reading columns, with the handle
 * finalised by whichever object holds it last. Values go in through one typed visitor, either
 * copied by SQLite or borrowed in place. execute() chains the whole cycle of reset, bind, step to
 * the end and reset, while other callers drive the steps themselves. Failures are read from the
 * connection, which holds only its latest error.
 */
#include "core/sqlite/statement.h"

#include <sqlite3.h>

#include <utility>

namespace sqlite {

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The source is left with null pointers, so its destructor finalises nothing and the handle keeps
// one owner.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check a self-move would finalise the handle and then store the same dead
    // pointer back.
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

// The text describes the connection's most recent failed call, so it must be fetched before
// another SQLite call replaces it.
common::Error Statement::last_error() const {
    return common::Error{sqlite3_errmsg(db_)};
}

int Statement::parameter_count() const {
    return sqlite3_bind_parameter_count(stmt_);
}

common::Status Statement::bind(int index, const Value& value) {
    return bind_value(index, value, false);
}

common::Status Statement::bind_value(int index, const Value& value, bool borrowed) {
    // SQLite copies a value bound as transient; a borrowed one it reads where it is.
    const auto keep = borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int rc = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            // Branches of other types are discarded at compile time, so v.bytes below is compiled
            // only for Blob.
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return sqlite3_bind_null(stmt_, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(stmt_, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(stmt_, index, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The explicit length keeps zero bytes inside the text.
                return sqlite3_bind_text64(stmt_, index, v.data(), v.size(), keep, SQLITE_UTF8);
            } else if (v.bytes.empty()) {
                // An empty vector has no data pointer, which SQLite would store as NULL; an
                // empty blob must stay a blob (payload columns are NOT NULL).
                return sqlite3_bind_zeroblob(stmt_, index, 0);
            } else {
                return sqlite3_bind_blob64(stmt_, index, v.bytes.data(), v.bytes.size(), keep);
            }
        },
        value);
    if (rc != SQLITE_OK) return std::unexpected(last_error());
    return common::ok();
}

common::Status Statement::bind_all(std::span<const Value> values) {
    return bind_values(values, false);
}

common::Status Statement::bind_all_borrowed(std::span<const Value> values) {
    return bind_values(values, true);
}

common::Status Statement::bind_values(std::span<const Value> values, bool borrowed) {
    int needed = parameter_count();
    // Checked before anything is bound: two values for "?1, ?2, ?3" fail with got 2, needed 3.
    if (static_cast<int>(values.size()) != needed) {
        return common::fail("wrong number of parameters: got " + std::to_string(values.size()) +
                            ", needed " + std::to_string(needed));
    }
    for (int i = 0; i < needed; ++i) {
        if (auto s = bind_value(i + 1, values[static_cast<size_t>(i)], borrowed); !s) return s;
    }
    return common::ok();
}

common::Result<bool> Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(last_error());
}

common::Result<std::int64_t> Statement::execute(std::span<const Value> values) {
    // SQLite refuses to bind to a statement that is still in the middle of a run.
    reset();
    // The values outlive the run, and the bindings end with it.
    if (auto s = bind_all_borrowed(values); !s) {
        // Drops the pointers into `values` already bound before the failure; the caller may free
        // them after the return.
        reset();
        return std::unexpected(s.error());
    }
    // Rows the statement yields are passed over, since its work is complete only at the end.
    while (true) {
        auto row = step();
        if (!row) {
            reset();
            return std::unexpected(row.error());
        }
        if (!*row) break;
    }
    // This counter belongs to the connection, so it is read before another statement can run
    // there.
    std::int64_t changed = sqlite3_changes64(db_);
    reset();
    return changed;
}

void Statement::reset() {
    // The returned code only repeats a failure step() has already reported. Rewinding keeps
    // bindings, hence the separate clear.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int index) const {
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

ColumnType Statement::column_type(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return ColumnType::Integer;
        case SQLITE_FLOAT:
            return ColumnType::Real;
        case SQLITE_TEXT:
            return ColumnType::Text;
        case SQLITE_BLOB:
            return ColumnType::Blob;
        default:
            return ColumnType::Null;
    }
}

std::int64_t Statement::column_int64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

double Statement::column_double(int index) const {
    return sqlite3_column_double(stmt_, index);
}

std::string Statement::column_text(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // Asked after the text call, which may convert the value: integer 42 becomes "42", size 2.
    int size = sqlite3_column_bytes(stmt_, index);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

std::optional<std::string> Statement::column_optional_text(int index) const {
    // Tells NULL from empty text, which column_text() both returns as "". The type is read first
    // because a conversion can change it.
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
    return column_text(index);
}

Blob Statement::column_blob(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
    int size = sqlite3_column_bytes(stmt_, index);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty.
    if (!data) return {};
    return Blob{std::vector<std::uint8_t>(data, data + size)};
}

Value Statement::column_value(int index) const {
    switch (column_type(index)) {
        case ColumnType::Integer:
            return column_int64(index);
        case ColumnType::Real:
            return column_double(index);
        case ColumnType::Text:
            return column_text(index);
        case ColumnType::Blob:
            return column_blob(index);
        case ColumnType::Null:
            break;
    }
    return nullptr;
}

}  // namespace sqlite
