#pragma once
// The report outbox and the upload to the station server.
//
// Outbox: the folder "outbox" of the data directory. A queued report is a file
// "report_<UTC nanoseconds>_<uuid>.mkr" holding the payload (the report as compact JSON);
// only the extension "mkr" (exactly) counts. At most 256 files and 256 MiB, the new one
// included; a payload is at most 64 MiB. Queued reports are delivered oldest first (name
// order) before a fresh report, at most 32 per cycle.
//
// A report the server refuses (a status that is neither 2xx nor 5xx) is set aside in the
// outbox as "<name>.rejected": kept for whoever looks into it, shown as the last error, and
// no longer in the way of the reports behind it. Set-aside files do not count against the
// outbox limits; only the newest 16 are kept, so a server that refuses everything cannot fill
// the disk either.
//
// Runs under the cycle lock of TelemetryState, so spools and deliveries never overlap.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/telemetry/state.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {

inline constexpr std::size_t kOutboxBatch = 32;
inline constexpr std::string_view kRejectedSuffix = ".rejected";
inline constexpr std::size_t kKeptSetAside = 16;

struct OutboxUsage {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

// Queued reports in ascending name order; a missing folder is an empty queue. Errors:
// "failed to list telemetry outbox <folder>: ...".
common::Result<std::vector<std::filesystem::path>> list_outbox(const std::filesystem::path& dir);
// Errors: the listing's, "failed to inspect queued report <path>: ...".
common::Result<OutboxUsage> outbox_usage(const std::filesystem::path& dir);

// The path of the new queued file. Errors: "report exceeds the 67108864-byte spool limit",
// "failed to create telemetry outbox <folder>: ...", "telemetry outbox limit reached: <files>
// files, <bytes> bytes", the write's texts.
common::Result<std::filesystem::path> spool_report(const std::filesystem::path& dir,
                                                   std::string_view payload);

// Renames a queued report to "<name>.rejected" and removes set-aside reports beyond the
// newest kKeptSetAside. Errors: "failed to set aside rejected report <path>: ...", "failed to
// remove set-aside report <path>: ...".
common::Status set_aside_report(const std::filesystem::path& queued);

enum class UploadKind { Delivered, RetryLater, Rejected };
struct UploadOutcome {
    UploadKind kind = UploadKind::RetryLater;
    int status = 0;  // the HTTP status, when one arrived
};

// POST <base>/stations/upload_report/ as multipart/form-data, part "file" named "report.mkr"
// (application/octet-stream), header "X-Lang" ("language" of the settings, else "ru"). 2xx:
// Delivered; 5xx, no answer, no server address: RetryLater; anything else: Rejected.
common::Result<UploadOutcome> upload_report(const TelemetryState& state, std::string_view payload,
                                            const json::Json& printer_settings);

// Delivers up to 32 queued reports oldest first; stops at the first RetryLater. A rejected
// one is set aside and delivery goes on; the answer then names it ("server rejected queued
// telemetry report <path> with HTTP <status>; kept as <name>.rejected", the last one), for
// the cycle to report once the rest of its work is done. Errors (a file that cannot be read,
// set aside or removed) fail the cycle.
common::Result<std::optional<std::string>> flush_outbox(TelemetryState& state,
                                                        const json::Json& printer_settings);

}  // namespace telemetry
