/*
 * Lets copies of one handle share one SQLite connection through a State that one Lock at a time
 * may use. Destroying a Lock notes whether its holder left by an exception, then frees the mutex.
 * A Lock points at State without owning it, so a copy of the handle must outlive it.
 */
#include "core/operational/shared_database.h"

#include "core/operational/database.h"

#include <exception>
#include <utility>

namespace operational {

struct SharedDatabase::State {
    explicit State(sqlite::Connection c) : conn(std::move(c)) {}
    std::mutex connection_mutex;
    bool poisoned = false;  // guarded by connection_mutex
    sqlite::Connection conn;
};

SharedDatabase::SharedDatabase(sqlite::Connection conn)
    : state_(std::make_shared<State>(std::move(conn))) {}

common::Result<SharedDatabase::Lock> SharedDatabase::lock() const {
    std::unique_lock guard(state_->connection_mutex);
    if (state_->poisoned) return common::fail("operational database lock is poisoned");
    return Lock(state_.get(), std::move(guard));
}

SharedDatabase::Lock::Lock(State* state, std::unique_lock<std::mutex> guard)
    : state_(state),
      conn_(&state->conn),
      guard_(std::move(guard)),
      exceptions_at_lock_(std::uncaught_exceptions()) {}

// Clearing other.state_ keeps the moved-from Lock's destructor from poisoning the handle.
SharedDatabase::Lock::Lock(Lock&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      conn_(other.conn_),
      guard_(std::move(other.guard_)),
      exceptions_at_lock_(other.exceptions_at_lock_) {}

SharedDatabase::Lock::~Lock() {
    // Compared with the count at locking, so a Lock taken during unwinding (1) and left normally
    // (still 1) does not poison. guard_ is destroyed after this body, so the flag is written with
    // the mutex held.
    if (state_ && std::uncaught_exceptions() > exceptions_at_lock_) state_->poisoned = true;
}

common::Result<SharedDatabase> open_shared_database(const std::filesystem::path& data_dir) {
    auto conn = open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    return SharedDatabase(std::move(*conn));
}

}  // namespace operational
