/*
 * Carries one status through BEGIN, the second check, the remake and COMMIT, so the first failure
 * skips the later steps and reaches the single rollback exit.
 */
#include "core/operational/detail/remake_once.h"

#include <string>

namespace operational::detail {

common::Status remake_once(sqlite::Connection& conn, std::string_view context,
                           const EarlierForm& earlier, std::string_view remake) {
    auto old = earlier(conn);
    if (!old) return common::fail(std::string(context), old.error());
    if (!*old) return common::ok();
    auto s = conn.exec("BEGIN IMMEDIATE");
    if (s) {
        old = earlier(conn);
        if (!old) s = std::unexpected(old.error());
    }
    // A second answer of no still goes on to COMMIT, which ends the empty transaction and gives up
    // the write lock.
    if (s && *old) s = conn.exec(remake);
    if (s) s = conn.exec("COMMIT");
    if (!s) {
        if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
        return common::fail(std::string(context), s.error());
    }
    return common::ok();
}

}  // namespace operational::detail
