#pragma once
// The frame of every read-then-write operation on the shared connection: take its mutex, then
// "BEGIN IMMEDIATE" so the write lock is ours before the first read (another connection, the
// durable print store, may write the same file; a deferred transaction would then fail at its
// first write instead of waiting). Destroying the frame without commit() rolls back, then
// releases the mutex.

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <string_view>

namespace operational::detail {

class WriteTransaction {
  public:
    // Errors: the lock's ("operational database lock is poisoned"), or "<begin_context>: ..."
    // when the transaction cannot begin.
    static common::Result<WriteTransaction> begin(const SharedDatabase& db,
                                                  std::string_view begin_context);

    sqlite::Connection& conn() { return lock_.connection(); }
    // Error: "<commit_context>: ..."; the transaction is then rolled back.
    common::Status commit(std::string_view commit_context);
    // Nothing of the transaction was committed, so a failing ROLLBACK loses nothing.
    void rollback() { (void)tx_.rollback(); }

  private:
    WriteTransaction(SharedDatabase::Lock lock, sqlite::Transaction tx)
        : lock_(std::move(lock)), tx_(std::move(tx)) {}
    SharedDatabase::Lock lock_;  // declared first: released after the transaction has ended
    sqlite::Transaction tx_;
};

}  // namespace operational::detail
