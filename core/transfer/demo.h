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
#include "core/operational/reset.h"
#include "core/operational/shared_database.h"
#include "core/persisted/state.h"
#include "core/transfer/local_files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace transfer {

// The data directory's file whose presence is demo-data mode.
inline constexpr std::string_view kDemoFlagFile = "demo.flag";
// The demo's one operator, whom the stations name in their own language.
inline constexpr std::string_view kDemoOperatorUuid = "demo-operator";
// The station's records of before the mode, kept until the exit has put them back.
inline constexpr std::string_view kRecordsPreDemoFile = kKeptDemoFiles[3];

// Whether demo-data mode is on; a flag that cannot be looked at counts as off.
bool demo_mode_on(const persisted::PersistedState& state);

// Whether the station's production reports wait: while the mode is on, or an entry or exit is
// under way, what the database holds is the demo's (or on its way there or back), and the
// server address is the demo's. Nothing of it may reach a server, now or later.
bool demo_reports_wait(const persisted::PersistedState& state);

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

// Whether the identity kept aside when the demo came was restored, and the records.
struct DemoExit {
    bool restored = false;
    bool records_restored = false;
};

// Errors: the file reader's texts, "failed to parse pre-demo identity: ...", "pre-demo
// identity has no station_uuid", the import's texts.
common::Result<DemoExit> exit_demo_mode(const persisted::PersistedState& state,
                                        std::string_view client_version);

// The entry and the exit of the station's commands, which keep the station's records: at
// every instant of either, a stop (a kill, a power cut) or a full disk leaves the station as it
// was before the entry, or the demo with those records kept; never less.
//
// The first entry writes, before anything of the station changes, a copy of every table the
// reset empties ("records_pre_demo.db") and every settings file of the data directory that an
// operator or the demo may change while the mode is on ("identity.json", "printer-config.json"
// with the devices, the server and the language, "scale-config.json", "numbering-config.json",
// "sequence-store.json", "report_state.json", "last-operator.json", "screen-products.json", each
// kept as
// "<name>_pre_demo.json", empty for a file the station did not have), all on disk,
// then the mark "demo.entering"; it empties the database under the same write lock as the copy,
// imports the demo and only then renames the mark to "demo.flag". Entering again while in the
// mode empties the demo's rows and imports the demo again; the kept files stay. The exit
// renames "demo.flag" to "demo.leaving", puts the kept rows back exactly (one transaction) and
// the settings files with them byte for byte (a file the station did not have is removed), so
// the station after the exit weighs, numbers and prints as before the entry; then it removes
// the mark and the kept files.
//
// `stop_print_delivery` stops the printer workers, as for the reset; `raise_ids` runs on the
// emptied database before the import (the emptied database would number packs and events from
// 1 again, under ids the server already holds or the report cursor has passed). Errors: the copy's,
// the reset's, the import's and the file writers' texts, after which the station is as it was; "the
// station's records of before the demo mode were not put back; they stay kept in <path>: <cause>"
// when the exit could not put the rows back (still in the mode).
using RaiseIds = std::function<common::Status()>;
common::Result<DemoSeeded> enter_demo_mode(
    const persisted::PersistedState& state, std::string_view client_version,
    const operational::SharedDatabase& db,
    const operational::StopPrintDelivery& stop_print_delivery, const RaiseIds& raise_ids = {});

common::Result<DemoExit> leave_demo_mode(const persisted::PersistedState& state,
                                         std::string_view client_version,
                                         const operational::SharedDatabase& db,
                                         const operational::StopPrintDelivery& stop_print_delivery);

// At start-up, before any worker: an entry or exit a stop cut short ends with the station as it
// was before the entry (every kept row and settings file put back); kept files without a mark
// or a demo are removed. Answers whether a cut-short switch was undone or finished.
common::Result<bool> settle_demo_switch(const persisted::PersistedState& state,
                                        const operational::SharedDatabase& db);

}  // namespace transfer
