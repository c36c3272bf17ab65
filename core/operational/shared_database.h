#pragma once
// The one operational connection of the command handlers: reference-counted, one mutex
// around one open connection. Every operation holds the lock for its whole run, transaction
// included; the last copy of the handle closes the connection.
//
// A holder that leaves by an exception while holding the lock may have left a transaction
// half done, so the handle is then poisoned: every later lock() fails with
// "operational database lock is poisoned" and the database is not touched again.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace operational {

class SharedDatabase {
    struct State;

  public:
    class Lock {
      public:
        Lock(Lock&& other) noexcept;
        Lock& operator=(Lock&&) = delete;
        ~Lock();
        sqlite::Connection& connection() { return *conn_; }
        sqlite::Connection& operator*() { return *conn_; }
        sqlite::Connection* operator->() { return conn_; }

      private:
        friend class SharedDatabase;
        Lock(State* state, std::unique_lock<std::mutex> guard);
        State* state_;
        sqlite::Connection* conn_;
        std::unique_lock<std::mutex> guard_;
        int exceptions_at_lock_;
    };

    explicit SharedDatabase(sqlite::Connection conn);

    common::Result<Lock> lock() const;

  private:
    std::shared_ptr<State> state_;
};

// Opens the database with open_operational_db (its error returned unchanged) and wraps the
// connection in a new shared handle.
common::Result<SharedDatabase> open_shared_database(const std::filesystem::path& data_dir);

}  // namespace operational
