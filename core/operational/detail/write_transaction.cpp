/*
 * Binds the shared connection's mutex and one immediate transaction into a single object, so that
 * neither outlives the other's use.
 */
#include "core/operational/detail/write_transaction.h"

#include "core/operational/database.h"

namespace operational::detail {

common::Result<WriteTransaction> WriteTransaction::begin(const SharedDatabase& db,
                                                         std::string_view begin_context) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto tx = sqlite::Transaction::begin(lock->connection(), sqlite::Begin::Immediate);
    if (!tx) return std::unexpected(sql_context_error(begin_context, tx.error()));
    // The mutex stays held until the frame is destroyed, even after commit() or rollback().
    return WriteTransaction(std::move(*lock), std::move(*tx));
}

common::Status WriteTransaction::commit(std::string_view commit_context) {
    // A COMMIT refused as busy leaves SQLite's transaction open, so it has to be ended here.
    if (auto s = tx_.commit(); !s) {
        // The commit failed; the caller reports that, and a failing ROLLBACK loses nothing more.
        (void)tx_.rollback();
        return std::unexpected(sql_context_error(commit_context, s.error()));
    }
    return common::ok();
}

}  // namespace operational::detail
