#pragma once
// A thin RAII layer over the SQLite C API for the durable store's own connection. Errors come
// back as the library's message text so callers can put their context in front.

#include "core/common/result.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace printer::durable::sql {

class Statement;

class Connection {
  public:
    Connection() = default;
    explicit Connection(sqlite3* db) : db_(db) {}
    Connection(Connection&& o) noexcept
        : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            close();
            db_ = std::exchange(o.db_, nullptr);
            cache_ = std::move(o.cache_);
        }
        return *this;
    }
    ~Connection() { close(); }

    // Read-write, create, URI names, no per-connection mutex (the owner serialises use).
    static common::Result<Connection> open(const std::string& path);

    common::Status exec(const char* sql);
    common::Status busy_timeout(int ms);
    common::Result<Statement> prepare(std::string_view sql);
    // The same statement text is compiled once and kept for the life of the connection
    // (every print runs the same few statements).
    common::Result<Statement> prepare_cached(const std::string& sql);
    int changes() const { return sqlite3_changes(db_); }
    bool in_transaction() const { return !sqlite3_get_autocommit(db_); }
    std::string message() const { return sqlite3_errmsg(db_); }
    sqlite3* handle() const { return db_; }

  private:
    void close();
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// One prepared statement; bind with 1-based indexes like the SQL's "?N".
class Statement {
  public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool cached = false)
        : db_(db), stmt_(stmt), cached_(cached) {}
    Statement(Statement&& o) noexcept
        : db_(o.db_), stmt_(std::exchange(o.stmt_, nullptr)), cached_(o.cached_) {}
    Statement& operator=(Statement&&) = delete;
    ~Statement() {
        if (!cached_) {
            sqlite3_finalize(stmt_);
        } else if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind_opt(int index, const std::optional<std::string>& text);
    Statement& bind_blob(int index, std::span<const std::uint8_t> bytes);

    // true: a row is ready; false: done. The error is the library's message.
    common::Result<bool> step();
    // Runs to completion (for writes).
    common::Status run();

    bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const;
    std::optional<std::string> opt_text(int column) const;
    std::span<const std::uint8_t> blob(int column) const;

  private:
    common::Error error() const { return {sqlite3_errmsg(db_)}; }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
    std::optional<common::Error> bind_error_;
};

}  // namespace printer::durable::sql
