#pragma once
// Demo-data mode: a station tried without a station server. Entering it imports a small
// catalogue (one operator, two containers, one barcode and one label template, three
// products) under the placeholder station "demo-0000-0000-0000-000000000001"; leaving it
// imports the station's real identity again, with empty master data, and then puts back the
// records kept aside (below).
//
// What the station recorded before the mode (packs, boxes, pallets, print jobs, the print
// queue, the catalogue and operators) is not the demo's to delete: the entry that empties the
// database for the demo keeps the reset's copy of every table aside, and the exit puts those
// rows back exactly as they were, the demo's own rows going with the mode. The report cursor
// goes back with them, so the packs that were not yet reported still are.
//
// Files of the data directory: "demo.flag" ("1"; the mode is on while it exists),
// "identity_pre_demo.json" (the identity the station had when the mode began, kept until it
// has been restored), "records_pre_demo.db" (the records of before the mode, a SQLite file
// written by the reset in its own transaction) and "report_state_pre_demo.json" (the report
// cursor then; empty when there was none). The kept files are written once per demo: entering
// again while one is kept never replaces it. Both imports go through the synchronisation
// import with its identity lock waived: they replace the station's identity on purpose, and
// only these two calls can ask for that.
//
// Runs on the calling command's thread.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"
#include "core/persisted/state.h"
#include "core/transfer/local_files.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace transfer {

// The data directory's file whose presence is demo-data mode.
inline constexpr std::string_view kDemoFlagFile = "demo.flag";
// The station's records of before the mode, kept until the exit has put them back.
inline constexpr std::string_view kRecordsPreDemoFile = kKeptDemoFiles[1];

// Whether demo-data mode is on; a flag that cannot be looked at counts as off.
bool demo_mode_on(const persisted::PersistedState& state);

// The demo document the seed imports (meta.generated_at = `generated_at`).
json::Json demo_document(std::string_view client_version, std::string_view generated_at);

// How many catalogue rows the demo brought.
struct DemoSeeded {
    std::uint64_t imported_rows = 0;
};

// Errors: "failed to serialize identity backup: ...", the file writer's texts, the import's
// texts.
common::Result<DemoSeeded> seed_demo_data(const persisted::PersistedState& state,
                                          std::string_view client_version);

// The same for an entry whose reset has just emptied the database: `reset_snapshot` is that
// reset's copy of every table (operational::reset_operational_data). When the mode was off and
// no records are kept yet, it becomes the kept records (moved, after the seed succeeded) and
// the report cursor is kept beside it; otherwise it is left to the caller. Errors: those
// above, "failed to keep the station's records: ...".
common::Result<DemoSeeded> seed_demo_data(const persisted::PersistedState& state,
                                          std::string_view client_version,
                                          const std::filesystem::path& reset_snapshot);

// Whether the identity kept aside when the demo came was restored, and the records.
struct DemoExit {
    bool restored = false;
    bool records_restored = false;
};

// Errors: the file reader's texts, "failed to parse pre-demo identity: ...", "pre-demo
// identity has no station_uuid", the import's texts.
common::Result<DemoExit> exit_demo_mode(const persisted::PersistedState& state,
                                        std::string_view client_version);

// The same, and the kept records go back into the database through `db` (the caller has
// stopped print delivery, as for a reset), with the report cursor, before any kept file is
// removed. A failed put-back ends the exit with the kept files in place:
// "the station's records of before the demo mode were not put back; they stay kept in
// <path>: <cause>".
common::Result<DemoExit> exit_demo_mode(const persisted::PersistedState& state,
                                        std::string_view client_version,
                                        const operational::SharedDatabase& db);

}  // namespace transfer
