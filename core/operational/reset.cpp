#include "core/operational/reset.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"

#include <string_view>

namespace operational {
namespace {

// Children before parents, so the order also holds with foreign keys on.
constexpr std::string_view kTables[] = {
    "pack",         "boxes",     "pallet",         "print_jobs", "printer_delivery_jobs",
    "print_errors", "operators", "nomenclature",   "container",  "barcodes",
    "labels",       "station",   "sqlite_sequence"};

common::Status run(sqlite::Connection& conn, bool clear_print_queue) {
    if (auto s = conn.exec("PRAGMA foreign_keys = OFF;"); !s) return s;
    if (auto s = conn.exec("BEGIN IMMEDIATE;"); !s) return s;
    for (std::string_view table : kTables) {
        if (table == "printer_delivery_jobs" && !clear_print_queue) continue;
        if (auto s = conn.exec("DELETE FROM " + std::string(table) + ";"); !s) return s;
    }
    if (auto s = conn.exec("COMMIT;"); !s) return s;
    if (auto s = conn.exec("PRAGMA foreign_keys = ON;"); !s) return s;
    return conn.exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

}  // namespace

common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery) {
    bool clear_print_queue = false;
    if (stop_print_delivery) {
        if (auto s = stop_print_delivery(); !s) {
            return std::unexpected(
                sql_context_error("failed to reset operational database", s.error()));
        }
        clear_print_queue = true;
    }
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    auto s = run(conn, clear_print_queue);
    if (!s) {
        detail::rollback_quietly(conn);
        // The reset's own failure is what the operator must see; nothing was changed.
        (void)conn.exec("PRAGMA foreign_keys = ON;");
        return std::unexpected(
            sql_context_error("failed to reset operational database", s.error()));
    }
    return common::ok();
}

}  // namespace operational
