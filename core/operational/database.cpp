#include "core/operational/database.h"

#include "core/operational/columns.h"
#include "core/operational/due_labels_schema.h"
#include "core/operational/pack_requests_schema.h"
#include "core/operational/schema.h"
#include "core/operational/totals_schema.h"

#include <chrono>
#include <system_error>

namespace operational {

common::Result<sqlite::Connection> open_operational_db(const std::filesystem::path& data_dir) {
    std::filesystem::path path = data_dir / kDatabaseFileName;

    if (std::filesystem::path parent = path.parent_path(); !parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec)
            return common::fail("failed to create database directory " + parent.string(),
                                ec.message());
    }

    auto conn = sqlite::Connection::open(path);
    if (!conn) return common::fail("failed to open database " + path.string(), conn.error());

    if (auto s = conn->set_busy_timeout(std::chrono::seconds(5)); !s) {
        return common::fail("failed to set SQLite busy timeout", s.error());
    }
    if (auto s = conn->exec(schema_script()); !s) {
        return common::fail("failed to initialize sync schema", s.error());
    }
    for (const MigratedColumn& c : kMigratedColumns) {
        if (auto s = add_missing_columns(*conn, c.table, c.column, c.definition); !s) {
            return std::unexpected(s.error());
        }
    }
    if (auto s = migrate_pack_requests(*conn); !s) return std::unexpected(s.error());
    // Before the totals script, which makes the ledger's deletion triggers again.
    if (auto s = migrate_due_labels(*conn); !s) return std::unexpected(s.error());
    if (auto s = migrate_totals(*conn); !s) return std::unexpected(s.error());
    if (auto s = conn->exec(kTotalsScript); !s) {
        // The batch stops at the failing statement with its transaction still open.
        // The open fails with the script's own error; the connection is dropped with it.
        if (conn->in_transaction()) (void)conn->exec("ROLLBACK");
        return common::fail("failed to initialize operational counters", s.error());
    }
    return std::move(*conn);
}

}  // namespace operational
