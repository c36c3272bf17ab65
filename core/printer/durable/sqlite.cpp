/*
 * Wraps SQLite's connection and statement calls so that failures come back as results carrying the
 * library's message. A connection hands out statements, either owned by the caller or kept in its
 * cache and lent out; values are bound, then step or run executes, then columns are read from the
 * current row. Binding reports nothing itself: the first error is stored in the statement and
 * surfaces at the next step.
 */
#include "core/printer/durable/sqlite.h"

namespace printer::durable::sql {

common::Result<Connection> Connection::open(const std::string& path) {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message, so the text is
        // copied before the handle is closed. Without a handle the text comes from the code, and
        // closing null does nothing.
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return common::fail(std::move(text));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

// Finalizes the cached statements, so a Statement from prepare_cached must be gone by now: its
// destructor would reset a finalized one. Statements from prepare may still be open, as
// sqlite3_close_v2 puts off the real close until they are finalized. A moved-from connection has a
// null handle and skips the close.
void Connection::close() {
    for (auto& [_, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

common::Status Connection::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocates this message, so it is copied and then given back with sqlite3_free,
        // which accepts null.
        std::string text = err ? err : message();
        sqlite3_free(err);
        return common::fail(std::move(text));
    }
    return common::ok();
}

common::Status Connection::busy_timeout(int ms) {
    if (sqlite3_busy_timeout(db_, ms) != SQLITE_OK) return common::fail(message());
    return common::ok();
}

// Compiles just the first statement of the text; whatever follows it is ignored, so scripts belong
// in exec.
common::Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK)
        return common::fail(message());
    return Statement(db_, stmt);
}

// Each call with the same text lends out the same compiled statement, so two live Statements for
// one text would share bindings and position. Let the first go out of scope before asking again;
// its destructor resets it and clears its bindings for the next user.
common::Result<Statement> Connection::prepare_cached(const std::string& sql) {
    if (auto it = cache_.find(sql); it != cache_.end()) return Statement(db_, it->second, true);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK)
        return common::fail(message());
    cache_.emplace(sql, stmt);
    return Statement(db_, stmt, true);
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK && !bind_error_) bind_error_ = error();
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be bound.
Statement& Statement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK &&
        !bind_error_)
        bind_error_ = error();
    return *this;
}

Statement& Statement::bind_opt(int index, const std::optional<std::string>& text) {
    if (text) return bind(index, std::string_view(*text));
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK && !bind_error_) bind_error_ = error();
    return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob must still be a blob, never NULL: the column is NOT NULL.
    static const std::uint8_t kEmpty = 0;
    const void* data = bytes.empty() ? &kEmpty : bytes.data();
    // SQLITE_STATIC means the bytes are not copied: the caller must keep them alive and unchanged
    // until the statement has run and is reset, bound anew or destroyed.
    if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_STATIC) != SQLITE_OK &&
        !bind_error_)
        bind_error_ = error();
    return *this;
}

common::Result<bool> Statement::step() {
    // A failed bind stops the statement before it runs, so no row is written with a value missing.
    if (bind_error_) return std::unexpected(*bind_error_);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(error());
}

common::Status Statement::run() {
    for (;;) {
        auto r = step();
        if (!r) return std::unexpected(r.error());
        if (!*r) return common::ok();
    }
}

std::string Statement::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size. Using it keeps zero bytes inside the text; NULL becomes an empty string.
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

// Keeps NULL apart from an empty text, which text() alone cannot do.
std::optional<std::string> Statement::opt_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

// The span points into SQLite's own memory and is valid until the next step, reset or end of the
// statement, so copy what must last longer. NULL and a zero-length blob both give an empty span.
std::span<const std::uint8_t> Statement::blob(int column) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p) return {};
    return {p, static_cast<std::size_t>(n)};
}

}  // namespace printer::durable::sql
