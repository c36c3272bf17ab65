/*
 * Copies whole tables into JSON by reading column names from the running statement, so a new
 * column shows up without a change here. export_full_snapshot calls the table reader on one
 * connection, and the first failure discards what was gathered so far.
 */
#include "core/processor/snapshot.h"

#include "core/operational/database.h"

namespace processor {

json::Json row_to_json_object(const sqlite::Statement& stmt) {
    json::Json row = json::Json::object();
    for (int i = 0; i < stmt.column_count(); ++i) {
        // Keyed by name, so two result columns of the same name would leave one member.
        row[stmt.column_name(i)] = operational::column_json(stmt, i);
    }
    return row;
}

common::Result<std::vector<json::Json>> export_table_rows(sqlite::Connection& conn,
                                                          std::string_view table) {
    std::string name(table);
    auto stmt = conn.prepare("SELECT * FROM " + name);
    if (!stmt) return common::fail("failed to prepare " + name + " export", stmt.error());
    std::vector<json::Json> rows;
    bool first = true;
    while (true) {
        auto more = stmt->step();
        if (!more) {
            // The first step is what starts the query, so its failure is worded differently from
            // one midway through the rows.
            return common::fail((first ? "failed to query " : "failed to export ") + name,
                                more.error());
        }
        first = false;
        if (!*more) break;
        // The row must be copied before the next step moves the statement on.
        rows.push_back(row_to_json_object(*stmt));
    }
    return rows;
}

common::Result<json::Json> export_full_snapshot(const std::filesystem::path& data_dir) {
    auto conn = operational::open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    struct Member {
        std::string_view table, key;
    };
    json::Json snapshot = json::Json::object();
    // Table and key differ for two entries: container becomes "containers" and pack becomes
    // "packs".
    for (const Member& m : {Member{"barcodes", "barcodes"}, Member{"labels", "labels"},
                            Member{"container", "containers"},
                            Member{"nomenclature", "nomenclature"}, Member{"pack", "packs"}}) {
        auto rows = export_table_rows(*conn, m.table);
        if (!rows) return std::unexpected(rows.error());
        // An empty table still gets its key, with an empty array.
        snapshot[std::string(m.key)] = std::move(*rows);
    }
    return snapshot;
}

}  // namespace processor
