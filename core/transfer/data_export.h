#pragma once
// The data export file (".mkr"): every pack of the operational database, split into printed
// and deleted labels, the event log of `print_errors` and the station identity, for a
// station whose server is out of reach. The payload object (keys in ascending order):
// "deleted_labels", "generated_at", "logs", "printed_labels", "report_id",
// "station_identity", "station_uuid". The production report of the telemetry module builds
// its label rows with label_record as well, so both carry the same row form.
//
// Runs on the calling command's thread with its own database connection; rows written while
// the export runs may or may not be included. All or nothing: no file unless the whole
// payload was built.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"
#include "core/sqlite/connection.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// Runs one SELECT without parameters; one object per row, members in column order, values by
// sql_value_to_json_text. Errors: "failed to prepare report query: ...", "failed to execute
// report query: ..." (also for a statement that wants parameters), "failed to read report
// rows: ...".
common::Result<std::vector<json::OrderedJson>> query_rows_as_json(sqlite::Connection& conn,
                                                                  std::string_view sql);

// NULL -> null, integer -> integer, real -> number (null when not finite), text -> string
// (ill-formed UTF-8 replaced), blob -> standard Base64 with padding.
json::OrderedJson sql_value_to_json_text(const sqlite::Value& value);

// Kilograms (a number, or text holding a decimal number) in grams: times 1000 in double
// precision, rounded half away from zero, NaN -> 0, clamped to the 64-bit range. None for a
// value that is neither.
std::optional<std::int64_t> weight_grams(const json::Json& kilograms);

// The identity's "station_uuid" when it is a string (even an empty one), else "nostation".
std::string station_text(const std::optional<json::Json>& identity);

// The label row of one pack row (keys of the row are its column names): "barcode", "batch",
// "deleted_at", "expiration_date", "pack_id", "pack_name", "printed_at", "product_id",
// "production_date", "unique_id" ("<station>-pack-<id>"), "user_name" ("" for null),
// "weight_brutto_grams", "weight_netto_grams".
json::Json label_record(std::string_view station, const json::Json& pack_row);

// True when status is "deleted" in any letter case or deleted_at is present and not null.
bool pack_counts_as_deleted(const json::Json& pack_row);

// The payload object; an error only when the database cannot be opened or read (a missing
// identity gives null identity members and "nostation" ids).
common::Result<json::Json> export_operational_data(const persisted::PersistedState& state);

// What an export wrote: the file and how many printed and deleted labels it carries.
struct DataExport {
    std::filesystem::path path;
    std::size_t printed_count = 0;
    std::size_t deleted_count = 0;
};

// The payload as the file holds it (two-space indentation) and how many printed and deleted
// labels it carries. Errors: export_operational_data's, "failed to serialize data export: ...".
struct DataExportText {
    std::string text;
    std::size_t printed_count = 0;
    std::size_t deleted_count = 0;
};
common::Result<DataExportText> data_export_text(const persisted::PersistedState& state);

// Writes a built export to `path` (write_exchange_file, given up once `stopping`, which may be
// empty, answers true). The caller checks the extension first (check_file_extension).
common::Result<DataExport> write_data_export(const DataExportText& built,
                                             const std::filesystem::path& path,
                                             const std::function<bool()>& stopping = {});

// Checks the ".mkr" extension, builds the payload and writes it.
common::Result<DataExport> export_data_file(const persisted::PersistedState& state,
                                            const std::filesystem::path& path,
                                            const std::function<bool()>& stopping = {});

// "report_<station number>_<YYYYMMDD>.mkr": the identity's station_number (a string as it
// is, a number in decimal, else "00") and the UTC date of `now`.
std::string default_export_file_name(const std::optional<json::Json>& identity,
                                     std::chrono::system_clock::time_point now);

}  // namespace transfer
