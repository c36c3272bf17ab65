#pragma once
// Saving the printer diagnostic report that the diagnostics page gathers: either the report
// itself as JSON, or a ZIP archive with the report and a manifest carrying its SHA-256, so
// a support engineer can tell the report arrived unchanged.
//
// Report bytes: the report as JSON with two-space indentation, keys in ascending order, no
// final line break; at most 2 MiB. ZIP: two stored (uncompressed) entries,
// "diagnostic-report.json" then "manifest.json" ({"reportBytes", "reportFile",
// "reportSha256" (upper-case hex), "schemaVersion": 1}), dated 1980-01-01 00:00, Unix mode
// 0100644; at most 4 MiB. The format follows the target's extension, not the caller's
// choice of dialog. The file is written atomically: the old file or the whole new one.
//
// Runs on the calling command's thread, which waits for the file system within the write's
// limits only; concurrent exports never share a temporary file.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace diagnostic {

inline constexpr std::size_t kMaxReportBytes = 2097152;
inline constexpr std::size_t kMaxBundleBytes = 4194304;

// SHA-256 as 64 upper-case hex digits.
std::string sha256_hex_upper(std::string_view bytes);

// What was written.
struct SavedReport {
    std::filesystem::path path;
    std::string format;         // "zip" or "json"
    std::uint64_t bytes = 0;    // the file's size
    std::string sha256;         // of the file
    std::string report_sha256;  // of the report bytes
};

// Errors: "diagnostic report must be an object", "diagnostic report schemaVersion must be 1",
// "diagnostic report kind is invalid", "failed to serialize diagnostic report: ...",
// "diagnostic report exceeds 2097152 bytes", "diagnostic export path must end with .json or
// .zip", the ZIP texts, "diagnostic bundle exceeds 4194304 bytes", the write's texts
// (transfer::write_exchange_file: the target is often a stick, which may stop answering; the
// write is given up once `stopping`, which may be empty, answers true).
common::Result<SavedReport> build_diagnostic_report(const std::filesystem::path& path,
                                                    const json::Json& report,
                                                    const std::function<bool()>& stopping = {});

}  // namespace diagnostic
