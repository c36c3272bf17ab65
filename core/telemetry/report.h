#pragma once
// The production report: the packs recorded and deleted and the event rows added since the
// previous report, after the cursor kept in "report_state.json". The cursor advances only
// after a report has been handed over (sent or spooled), so no row is ever skipped; a
// report is bounded to 2,000 new packs, 2,000 deleted packs and 500 event rows, so a
// backlog drains over several cycles.
//
// Report object (keys ascending): "deleted_labels", "generated_at", "logs",
// "printed_labels", "report_id", "station_identity", "station_uuid". Label rows are those of
// the data export file (transfer::label_record); log entries carry "event_uid", "level",
// "message", "timestamp".

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace telemetry {

inline constexpr std::int64_t kMaxReportPacks = 2000;
inline constexpr std::int64_t kMaxReportLogs = 500;
inline constexpr std::uint64_t kCursorFileLimit = 65536;
inline constexpr std::string_view kCursorFile = "report_state.json";

struct ReportCursor {
    std::int64_t lastPackId = 0;
    std::int64_t lastErrorId = 0;
    std::string lastDeletedAt;
    std::int64_t lastDeletedId = 0;

    // Compact JSON, keys in the order of the members.
    std::string serialize() const;
    // All four keys required, others ignored.
    static common::Result<ReportCursor> deserialize(std::string_view text);
    friend bool operator==(const ReportCursor&, const ReportCursor&) = default;
};

struct ProductionReport {
    json::Json report;
    std::size_t printed = 0;
    std::size_t deleted = 0;
    std::size_t logs = 0;
    ReportCursor cursor;  // advanced past everything in the report
};

// The zero cursor when the file does not exist. Errors: the bounded read's texts,
// "failed to parse report cursor <path>: ...".
common::Result<ReportCursor> read_report_cursor(const std::filesystem::path& path);
common::Status write_report_cursor(const std::filesystem::path& path, const ReportCursor& cursor);

// Reads only. Errors: the open error, "failed to prepare telemetry pack query: ...", "failed
// to query telemetry packs: ...", "failed to read telemetry packs: ...", the same three for
// "log".
common::Result<ProductionReport> build_production_report(const persisted::PersistedState& state,
                                                         const ReportCursor& cursor);

// Whole-file replace: the old or the new content, never a mixture.
common::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Errors: "failed to inspect <path>: ...", "<path> exceeds the <limit>-byte limit",
// "failed to read <path>: ...".
common::Result<std::string> read_file_limited(const std::filesystem::path& path,
                                              std::uint64_t limit);

}  // namespace telemetry
