#pragma once
// Imports of files carried by hand: the data update file (".mks", also ".mki"), the station
// identity file (".mki") and the print-job file (".mkj").
//
// Data update and identity files hold one document in the unified data format and go
// through the same synchronisation import as a push from the server
// (processor::import_unified_data), identity lock and version check included; a successful
// import ends demo-data mode ("demo.flag" is removed). Print-job files hold one station's
// jobs ("PRINT_JOB") or several stations' ("PRINT_JOB_BUNDLE"); only this station's jobs are
// handed, in file order, to the print-job intake (processor::import_print_job), so a
// repeated file never prints the same labels twice.
//
// The file is read first, by a process of its own and within its limits (read_import_file), and
// the import then works on its bytes: a command can read on one thread and import on another.
// The imports open their own connections.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"
#include "core/processor/import.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

enum class ImportKind { data_update, identity, print_job };

// The bytes of a file to import: its extension checked (".mks" or ".mki", ".mki", ".mkj"),
// then read_exchange_file within the kind's limit (64 MiB, 64 MiB, 8 MiB), given up once
// `stopping` (may be empty) answers true. Errors: the extension and read texts.
common::Result<std::string> read_import_file(const std::filesystem::path& path, ImportKind kind,
                                             const std::function<bool()>& stopping = {});

// The import's summary. Errors: the extension, read and parse texts, the import's own texts.
common::Result<processor::ImportSummary> import_data_update_file(
    const persisted::PersistedState& state, std::string_view client_version,
    const std::filesystem::path& path);
// The same for the file's bytes. Errors: "Invalid JSON file: ...", the import's own texts.
common::Result<processor::ImportSummary> import_data_update_text(
    const persisted::PersistedState& state, std::string_view client_version, std::string_view text);

// The station's identity after an identity import, and the import's summary.
struct IdentityImport {
    json::Json identity;
    processor::ImportSummary summary;
};

// Errors as above and "Failed to load identity after import".
common::Result<IdentityImport> import_identity_file(const persisted::PersistedState& state,
                                                    std::string_view client_version,
                                                    const std::filesystem::path& path);
common::Result<IdentityImport> import_identity_text(const persisted::PersistedState& state,
                                                    std::string_view client_version,
                                                    std::string_view text);

// The jobs to store: each element an object, with "type" set to "PRINT_JOB". Errors: "Print
// job file has no jobs array", "Print job entry must be an object".
common::Result<std::vector<json::Json>> collect_print_jobs(const json::Json* jobs);

// How many jobs were stored. Errors: the extension and read texts, "Station identity not
// configured. Import identity file first.", "Invalid print job file: root must be an object",
// "Unknown print job file type: ...", "Invalid PRINT_JOB_BUNDLE: missing stations array", "No jobs
// found for this station (UUID: <uuid>) in the bundle.", "Job file is for station "<name>"
// (<uuid>), not this station.", the collection's texts, the intake's text for the first job it
// refuses (earlier jobs stay).
common::Result<std::size_t> import_print_job_file(const persisted::PersistedState& state,
                                                  const std::filesystem::path& path);
common::Result<std::size_t> import_print_job_text(const persisted::PersistedState& state,
                                                  std::string_view text);

}  // namespace transfer
