/*
 * Moves the SQLite id sequences of two tables up to the ids held in the report cursor, so later
 * inserts start above them. The path-based function opens the database and lends its connection to
 * the other one, which reads the cursor, begins a transaction and calls raise once per table. A
 * second run with the same cursor finds both sequences high enough and changes nothing.
 */
#include "core/telemetry/id_floor.h"

#include "core/operational/database.h"
#include "core/operational/totals.h"
#include "core/telemetry/report.h"

#include <string>
#include <utility>

namespace telemetry {
namespace {

using sqlite::Connection;
using sqlite::Value;

common::Status raise(Connection& conn, std::string_view table, std::int64_t floor) {
    const Value params[] = {std::string(table), floor};
    // The pack total is the last pack id less the ids that name no pack: those jumped over count.
    std::int64_t last = 0;
    // The old sequence value has to be read before the update below overwrites it, because the
    // number of skipped ids is the difference between the two.
    if (table == "pack") {
        auto read = conn.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
        if (!read) return std::unexpected(read.error());
        if (auto s = read->bind_all({params[0]}); !s) return s;
        auto row = read->step();
        if (!row) return std::unexpected(row.error());
        // Without a sequence row, last stays 0, so a floor of 500 counts all 500 ids as skipped.
        if (*row) last = read->column_int64(0);
    }
    // The seq < ?2 condition means a sequence can only go up: one at 700 stays at 700 for a floor
    // of 500.
    auto update = conn.prepare("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    if (!update) return std::unexpected(update.error());
    if (auto s = update->bind_all(params); !s) return s;
    if (auto s = update->step(); !s) return std::unexpected(s.error());
    // sqlite_sequence has a row only once the table had one; a missing row counts as zero.
    auto insert = conn.prepare(
        "INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2 WHERE ?2 > 0 AND NOT EXISTS "
        "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    if (!insert) return std::unexpected(insert.error());
    if (auto s = insert->bind_all(params); !s) return s;
    if (auto s = insert->step(); !s) return std::unexpected(s.error());
    // With last at 120 and a floor of 500, the next pack gets id 501 and 380 ids are recorded as
    // skipped.
    if (table == "pack" && floor > last)
        return operational::count_skipped_pack_ids(conn, floor - last);
    return common::ok();
}

}  // namespace

common::Status keep_ids_above_report_cursor(Connection& conn,
                                            const std::filesystem::path& data_dir) {
    auto cursor = read_report_cursor(data_dir / kCursorFile);
    if (!cursor) return std::unexpected(cursor.error());
    // Immediate takes the write lock at once, so no other connection can insert between raise
    // reading a sequence and changing it.
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return common::fail("failed to raise id sequences", tx.error());
    for (auto [table, floor] :
         {std::pair{"pack", cursor->lastPackId}, std::pair{"print_errors", cursor->lastErrorId}}) {
        if (auto s = raise(conn, table, floor); !s) {
            return common::fail("failed to raise id sequences", s.error());
        }
    }
    if (auto s = tx->commit(); !s) return common::fail("failed to raise id sequences", s.error());
    return common::ok();
}

common::Status keep_ids_above_report_cursor(const std::filesystem::path& data_dir) {
    auto conn = operational::open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    return keep_ids_above_report_cursor(*conn, data_dir);
}

}  // namespace telemetry
