#include "core/operational/reset.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/totals.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace operational {
namespace {

// Children before parents, so the order also holds with foreign keys on. The answers kept for
// repeated pack requests and the dismissed label reminders name packs by id: they go with the
// packs, or a later pack under the same id would inherit them; so do the refusals of a label,
// the labels owed for packs and boxes, and the pack of the load on the pan. The items the pan saw
// leave unlabelled go with the records they were not recorded in.
constexpr std::string_view kTables[] = {"pan_load",
                                        "pan_lifts",
                                        "native_box_label_sources",
                                        "pack_requests",
                                        "pack_label_dismissals",
                                        "pack_label_refusals",
                                        "due_labels",
                                        "pack",
                                        "boxes",
                                        "pallet",
                                        "print_jobs",
                                        "printer_delivery_jobs",
                                        "print_errors",
                                        "operators",
                                        "nomenclature",
                                        "container",
                                        "barcodes",
                                        "labels",
                                        "station",
                                        "sqlite_sequence"};

constexpr std::string_view kSnapshotSchema = "reset_snapshot";

// Tables a copy taken by an older program lacks: put back, they are emptied.
constexpr std::string_view kLaterTables[] = {"pack_label_refusals", "pan_load", "due_labels",
                                             "pan_lifts"};

bool later_table(std::string_view table) {
    return std::find(std::begin(kLaterTables), std::end(kLaterTables), table) !=
           std::end(kLaterTables);
}

void remove_sqlite_file(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix, ec);
    }
}

std::string copy_name(std::string_view table) {
    return std::string(kSnapshotSchema) + ".copy_" + std::string(table);
}

common::Status attach(sqlite::Connection& conn, const std::filesystem::path& file) {
    sqlite::create_private_file(file);
    auto stmt = conn.prepare("ATTACH DATABASE ?1 AS " + std::string(kSnapshotSchema));
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = stmt->bind_all({file.string()}); !s) return s;
    if (auto s = stmt->step(); !s) return std::unexpected(s.error());
    return common::ok();
}

void detach_quietly(sqlite::Connection& conn) {
    (void)conn.exec("DETACH DATABASE " + std::string(kSnapshotSchema) + ";");
}

common::Status run(sqlite::Connection& conn, bool clear_print_queue, bool snapshot,
                   const BeforeDeletes* before_deletes) {
    if (auto s = conn.exec("PRAGMA foreign_keys = OFF;"); !s) return s;
    if (auto s = conn.exec("BEGIN IMMEDIATE;"); !s) return s;
    if (before_deletes && *before_deletes) {
        if (auto s = (*before_deletes)(); !s) return s;
    }
    for (std::string_view table : kTables) {
        if (!snapshot) continue;
        if (auto s = conn.exec("CREATE TABLE " + copy_name(table) + " AS SELECT * FROM main." +
                               std::string(table) + ";");
            !s) {
            return s;
        }
    }
    for (std::string_view table : kTables) {
        if (table == "printer_delivery_jobs" && !clear_print_queue) continue;
        if (auto s = conn.exec("DELETE FROM " + std::string(table) + ";"); !s) return s;
    }
    // The sequences start again from nothing, and the totals with them.
    if (auto s = recount_totals(conn); !s) return s;
    if (auto s = conn.exec("COMMIT;"); !s) return s;
    // The reset is done once committed: a failure after it must not be reported as a reset that
    // changed nothing (its caller would "undo" it). The checkpoint only gives the WAL's room back;
    // on a full disk it may fail and the next commit's checkpoint does it.
    (void)conn.exec("PRAGMA foreign_keys = ON;");
    (void)conn.exec("PRAGMA wal_checkpoint(TRUNCATE);");
    return common::ok();
}

common::Status reset(const SharedDatabase& db, const StopPrintDelivery& stop_print_delivery,
                     const std::filesystem::path* snapshot,
                     const BeforeDeletes* before_deletes = nullptr) {
    bool clear_print_queue = false;
    if (stop_print_delivery) {
        if (auto s = stop_print_delivery(); !s) {
            return std::unexpected(
                sql_context_error("failed to reset operational database", s.error()));
        }
        clear_print_queue = true;
    }
    if (snapshot) remove_sqlite_file(*snapshot);
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    if (snapshot) {
        if (auto s = attach(conn, *snapshot); !s) {
            return std::unexpected(
                sql_context_error("failed to reset operational database", s.error()));
        }
    }
    // BEGIN IMMEDIATE waits for the write lock; the step before the deletes may read the
    // database through another connection meanwhile, which the open transaction does not block.
    auto s = run(conn, clear_print_queue, snapshot != nullptr, before_deletes);
    if (!s) {
        detail::rollback_quietly(conn);
        // The reset's own failure is what the operator must see; nothing was changed.
        (void)conn.exec("PRAGMA foreign_keys = ON;");
    }
    if (snapshot) detach_quietly(conn);
    if (!s) {
        return std::unexpected(
            sql_context_error("failed to reset operational database", s.error()));
    }
    return common::ok();
}

// Tables that other threads write through their own connections while maintenance runs, with
// the key that names a row across a copy.
struct KeptRows {
    std::string_view table;
    std::string_view key;
};
constexpr KeptRows kKeptRows[] = {
    {"print_jobs", "job_id"}, {"print_errors", "event_uid"}, {"printer_delivery_jobs", "job_id"}};

// The quoted column names of `table` in `schema`, but for "id" when `with_id` is false.
common::Result<std::string> column_list(sqlite::Connection& conn, std::string_view schema,
                                        std::string_view table, bool with_id) {
    auto stmt = conn.prepare("SELECT name FROM pragma_table_info(?1, ?2)");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = stmt->bind_all({std::string(table), std::string(schema)}); !s) {
        return std::unexpected(s.error());
    }
    std::string columns;
    while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        std::string name = stmt->column_text(0);
        if (!with_id && name == "id") continue;
        if (!columns.empty()) columns += ", ";
        columns += "\"" + name + "\"";
    }
    return columns;
}

common::Result<bool> copy_present(sqlite::Connection& conn, std::string_view table) {
    auto stmt = conn.prepare("SELECT count(*) FROM " + std::string(kSnapshotSchema) +
                             ".sqlite_master WHERE type = 'table' AND name = ?1");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = stmt->bind_all({"copy_" + std::string(table)}); !s) {
        return std::unexpected(s.error());
    }
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    return *row && stmt->column_int64(0) > 0;
}

common::Status put_back_sequences(sqlite::Connection& conn) {
    return conn.exec(
        "DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * "
        "FROM " +
        copy_name("sqlite_sequence") + ";");
}

common::Status put_back(sqlite::Connection& conn, SnapshotRestore how) {
    // Sequences first: the rows inserted below raise them further where they need to.
    if (auto s = put_back_sequences(conn); !s) return s;
    for (std::string_view table : kTables) {
        if (table == "sqlite_sequence") continue;
        std::string main = "main." + std::string(table);
        if (later_table(table)) {
            auto present = copy_present(conn, table);
            if (!present) return std::unexpected(present.error());
            if (!*present) {
                if (auto s = conn.exec("DELETE FROM " + main + ";"); !s) return s;
                continue;
            }
        }
        // By the copy's own columns: a column added to the table since the copy was taken (a
        // newer program opened the database) takes its default.
        auto copied = column_list(conn, kSnapshotSchema, "copy_" + std::string(table), true);
        if (!copied) return std::unexpected(copied.error());
        const std::string put_copy = "INSERT INTO " + main + " (" + *copied + ") SELECT " +
                                     *copied + " FROM " + copy_name(table) + ";";
        auto kept = std::find_if(std::begin(kKeptRows), std::end(kKeptRows),
                                 [&](const KeptRows& k) { return k.table == table; });
        if (how == SnapshotRestore::exactly || kept == std::end(kKeptRows)) {
            if (auto s = conn.exec("DELETE FROM " + main + "; " + put_copy); !s) return s;
            continue;
        }
        auto columns = column_list(conn, "main", table, false);
        if (!columns) return std::unexpected(columns.error());
        const std::string key(kept->key);
        // Rows committed since the reset come back with new ids above the snapshot's.
        const std::string sql =
            "DROP TABLE IF EXISTS temp.reset_meanwhile; CREATE TEMP TABLE reset_meanwhile AS "
            "SELECT * FROM " +
            main + "; DELETE FROM " + main + "; " + put_copy + " DELETE FROM " + main + " WHERE " +
            key + " IN (SELECT " + key + " FROM temp.reset_meanwhile); INSERT INTO " + main + " (" +
            *columns + ") SELECT " + *columns +
            " FROM temp.reset_meanwhile ORDER BY id; DROP "
            "TABLE temp.reset_meanwhile;";
        if (auto s = conn.exec(sql); !s) return s;
    }
    // An insert into a table without a sequence row leaves one at 0 even when it inserted
    // nothing: put back exactly, the sequences are the copy's once more.
    if (how == SnapshotRestore::exactly) {
        if (auto s = put_back_sequences(conn); !s) return s;
    }
    // The totals are each table's last id less the ids that count for no row: counted once the
    // rows and the sequences are back.
    return recount_totals(conn);
}

common::Result<bool> snapshot_complete(sqlite::Connection& conn) {
    for (std::string_view table : kTables) {
        if (later_table(table)) continue;
        auto present = copy_present(conn, table);
        if (!present || !*present) return present;
    }
    return true;
}

}  // namespace

common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery) {
    return reset(db, stop_print_delivery, nullptr);
}

common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery,
                                      const std::filesystem::path& snapshot) {
    return reset(db, stop_print_delivery, &snapshot);
}

common::Status reset_operational_data(const SharedDatabase& db,
                                      const StopPrintDelivery& stop_print_delivery,
                                      const BeforeDeletes& before_deletes) {
    return reset(db, stop_print_delivery, nullptr, &before_deletes);
}

common::Status copy_operational_data(const std::filesystem::path& database,
                                     const std::filesystem::path& copy) {
    auto failed = [&](const common::Error& e) {
        remove_sqlite_file(copy);
        return std::unexpected(sql_context_error("failed to copy operational database", e));
    };
    remove_sqlite_file(copy);
    {
        // The copy is this connection's own database: its commit (rollback journal, full
        // sync) puts every copied row on disk before the reset may go on.
        auto conn = sqlite::Connection::open(copy);
        if (!conn) return failed(conn.error());
        auto stmt = conn->prepare("ATTACH DATABASE ?1 AS station_records");
        if (!stmt) return failed(stmt.error());
        if (auto s = stmt->bind_all({database.string()}); !s) return failed(s.error());
        if (auto s = stmt->step(); !s) return failed(s.error());
        std::string sql = "PRAGMA synchronous = FULL; BEGIN;";
        for (std::string_view table : kTables) {
            sql += " CREATE TABLE copy_" + std::string(table) +
                   " AS SELECT * FROM station_records." + std::string(table) + ";";
        }
        sql += " COMMIT;";
        if (auto s = conn->exec(sql); !s) {
            (void)conn->exec("ROLLBACK;");
            return failed(s.error());
        }
        (void)conn->exec("DETACH DATABASE station_records;");
    }
    if (auto synced = platform::fs::sync_directory(copy.parent_path()); !synced) {
        return failed(synced.error());
    }
    return common::ok();
}

common::Status restore_reset_snapshot(const SharedDatabase& db,
                                      const std::filesystem::path& snapshot, SnapshotRestore how) {
    auto failed = [](const common::Error& e) {
        return std::unexpected(sql_context_error("failed to restore operational database", e));
    };
    const bool exactly = how == SnapshotRestore::exactly;
    auto incomplete = [&] {
        return failed(common::Error{"no complete copy of the records in " + snapshot.string()});
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(snapshot, ec)) {
        if (exactly) return incomplete();
        return common::ok();
    }
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    sqlite::Connection& conn = lock->connection();
    if (auto s = attach(conn, snapshot); !s) return failed(s.error());
    auto complete = snapshot_complete(conn);
    if (!complete || !*complete) {
        detach_quietly(conn);
        if (!complete) return failed(complete.error());
        if (exactly) return incomplete();
        return common::ok();
    }
    auto s = conn.exec("PRAGMA foreign_keys = OFF; BEGIN IMMEDIATE;");
    if (s) s = put_back(conn, how);
    if (s) s = conn.exec("COMMIT;");
    if (!s) detail::rollback_quietly(conn);
    (void)conn.exec("PRAGMA foreign_keys = ON;");
    detach_quietly(conn);
    if (!s) return failed(s.error());
    return common::ok();
}

}  // namespace operational
