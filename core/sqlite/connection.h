#pragma once
// A thin RAII layer over one SQLite connection, shared by everything that keeps data in
// "client_data.db": the operational records and the durable print store.
//
// - Connection: opened by plain file path (a name starting with "file:" is never read as a
//   URI), without SQLite's own mutex: the owner serialises use, either by the shared handle's
//   mutex or by keeping the connection on one thread.
//   A read-write connection writes its write-ahead log through the layer of wal_batch.h (one
//   system call per commit), or through SQLite's own when that cannot be registered.
// - prepare_cached(): statements of hot queries are kept, ready, in a per-connection cache
//   (least recently used dropped first), found by their text; a CachedStatement goes back into
//   the cache, rewound and unbound, when it is destroyed. It must not outlive its connection.
//   The cache holds more statements than one operation runs: a pack's record alone runs about
//   twenty, and a cache smaller than the round of statements run over and over keeps none of
//   them, so each would be parsed again every time.
// - Transaction: BEGIN DEFERRED or BEGIN IMMEDIATE; rolls back unless committed.
//
// Errors carry SQLite's own error text.

#include "core/common/result.h"
#include "core/sqlite/statement.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace sqlite {

enum class OpenMode { ReadWriteCreate, ReadOnly };

class CachedStatement;

class Connection {
  public:
    static constexpr std::size_t kDefaultCacheCapacity = 64;

    static common::Result<Connection> open(const std::filesystem::path& path,
                                           OpenMode mode = OpenMode::ReadWriteCreate);
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Runs one or more statements separated by ";" (schema scripts, BEGIN, COMMIT).
    common::Status exec(std::string_view sql);
    // How long a statement waits for another connection's lock before it fails with "database
    // is locked"; it waits in short steps (PRAGMA busy_timeout reads 0 for such a wait).
    common::Status set_busy_timeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busy_timeout() const;

    common::Result<Statement> prepare(std::string_view sql);
    common::Result<CachedStatement> prepare_cached(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;
    bool in_transaction() const;
    sqlite3* handle() const;

  private:
    struct State;
    struct Kept;
    explicit Connection(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    friend class CachedStatement;
};

class CachedStatement {
  public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&& other) = delete;
    CachedStatement(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() { return *stmt_; }
    Statement* operator->() { return stmt_; }

  private:
    friend class Connection;
    // Lent from the cache, and given back to it by the destructor.
    CachedStatement(Connection::State* owner, Connection::Kept* kept);
    // A second copy of a text lent already, finalised by the destructor.
    explicit CachedStatement(Statement stmt);
    Connection::State* owner_ = nullptr;
    Connection::Kept* kept_ = nullptr;
    Statement own_;
    Statement* stmt_ = nullptr;
};

enum class Begin { Deferred, Immediate };

class Transaction {
  public:
    static common::Result<Transaction> begin(Connection& conn, Begin kind);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();  // rolls back when neither committed nor rolled back

    common::Status commit();
    common::Status rollback();

  private:
    explicit Transaction(Connection* conn) : conn_(conn) {}
    Connection* conn_;
};

// Copies the main database of `from` over that of `to` with SQLite's online backup, all
// pages in one step so the copy is one consistent view of the source. A busy or locked source
// is retried every 50 ms for about 5 seconds (the busy timeout of every connection here);
// after that, and on any other failure, the error is SQLite's text.
common::Status copy_database(const Connection& from, const Connection& to);

// Creates `path` as an empty database file only its owner may read or write (0600 whatever the
// umask), unless something is there already; SQLite gives the database's journal, write-ahead
// log and shared-memory files the database file's mode. Open (read-write) calls it for every
// database it may create; a database made by ATTACH is given it first. A failure is left to
// SQLite's own open to tell.
void create_private_file(const std::filesystem::path& path);

}  // namespace sqlite
