#pragma once
// The synchronisation import: replaces the station's master data (tables nomenclature,
// container, barcodes, labels, operators and station of "client_data.db") with the content
// of one document in the unified data format, then writes "identity.json" and the server
// address ("serverIp" of "printer-config.json").
//
// All or nothing: the document is checked completely before anything is written; the tables
// are replaced in one deferred transaction on a connection of the import's own; the identity
// file and the server address are written just before the commit and put back when the
// commit fails. A single record that its table refuses (a constraint, a value that does not
// fit) is skipped and not counted; any other database failure ends the import with the
// previous data intact. Packs, boxes, pallets, print jobs and the print queue are untouched.
//
// Identity lock: a station that has an identity (station row, else "identity.json", with a
// text "station_uuid") accepts only documents for the same uuid and station number. Only
// demo-data mode may waive it, through ImportOptions; nothing inside a document can.
//
// Runs on the caller's thread; SQLite's locking and the busy timeout serialise it against
// the station's other writers.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace processor {

struct ImportSummary {
    std::string kind;             // meta.type
    std::string message;          // kind + " processed successfully."
    json::Json printer_settings;  // the printer settings after the import
    std::uint64_t master_rows = 0;
};

enum class IdentityLock {
    Enforce,
    // Demo-data mode replaces the station's identity on purpose (entering and leaving it).
    WaiveForDemoMode,
};

struct ImportOptions {
    IdentityLock identity_lock = IdentityLock::Enforce;
    // Receives an "ERROR" line (target "processor") for a failure after a good commit that
    // changes no data, such as switching foreign key checks back on. May be null.
    common::RuntimeEventSink* log = nullptr;
};

// Errors: the format and version messages of check_unified_document; "Идентификация станции
// заблокирована: текущая <uuid> / <number>, новая <uuid> / <number>."; the opener's text;
// "failed to suspend foreign key checks: ...", "failed to begin sync transaction: ...",
// "failed to clear server-owned tables: ...", "failed to update station identity: ...",
// "failed to prepare <table> import: ...", "failed to import <table> record: ..." (a database
// failure that is not the record's own fault), "failed to update payload station_number:
// ...", the identity writer's or printer settings writer's text, "failed to commit sync
// transaction: ...".
common::Result<ImportSummary> import_unified_data(const persisted::PersistedState& state,
                                                  std::string_view client_version,
                                                  const json::Json& document,
                                                  const ImportOptions& options = {});

// Each writes the records of one payload array (absent: nothing) inside the caller's
// transaction and answers how many went in.
common::Result<std::uint64_t> import_barcodes(sqlite::Connection& conn, const json::Json* records);
common::Result<std::uint64_t> import_labels(sqlite::Connection& conn, const json::Json* records);
common::Result<std::uint64_t> import_operators(sqlite::Connection& conn, const json::Json* records);

}  // namespace processor
