#pragma once
// The stored format of "client_data.db": the schema script (PRAGMAs, tables, indexes), the
// columns added to databases made by older versions, and the totals script (the one-row table
// operational_totals and the triggers that keep it exact for every delete and status change of
// packs and boxes, whichever connection writes, where the record counts what it inserts (totals.h
// for rows written otherwise); the catalogue's change count; and the
// triggers that settle an owed label when it is printed or its item deleted).
// Every statement is "IF NOT EXISTS", so running a script again completes an interrupted
// run and otherwise changes nothing.

#include <array>
#include <string>
#include <string_view>

namespace operational {

// The durable print queue's table and its two indexes. The durable print store runs exactly
// these statements on its own connection, so whichever opens the file first creates them.
extern const std::string_view kDeliveryJobsTableSql;
extern const std::string_view kDeliveryJobsIndexesSql;

// The ledger of owed labels (due_labels.h) as a table of this version makes it.
extern const std::string_view kDueLabelsTableSql;

// PRAGMAs, then the tables, then the indexes, as one batch.
const std::string& schema_script();

// "BEGIN IMMEDIATE", operational_uncounted_ids, its row 1 counted from the existing rows only
// when missing, the operational_totals view over it, the triggers, "COMMIT".
extern const std::string_view kTotalsScript;

struct MigratedColumn {
    std::string_view table;
    std::string_view column;
    std::string_view definition;
};

// Columns that databases made before they existed gain on open, in this order.
extern const std::array<MigratedColumn, 9> kMigratedColumns;

}  // namespace operational
