#pragma once
// The JSON records that the native station and the maintenance helper exchange on the update
// path, with their readers and writers. Readers follow one set of rules for every record:
// keys matched exactly, undeclared keys skipped, a repeated key refused ("duplicate field
// `<key>`"), the first missing required key refused ("missing field `<key>`"), the array form
// (values in declaration order) accepted, nothing but white space after the document, and the
// line and column in every refusal. Readers check the form only; the flows check the values.
//
// Files written here: the apply plan ("apply-plan.json", "manual-rollback-plan-<id>.json") and
// rollback records ("rollback.json", "updates/last-transaction.json"), each through a
// temporary file of the same stem with the extension "tmp" (left in place) and
// atomic_publish, so a reader sees the old or the new document, never a mix.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace native_update {

namespace stdfs = std::filesystem;

struct NativeUpdateArtifact {
    std::string url;
    std::string signature;  // Base64 of a minisign signature file
    std::string sha256;     // 64 hexadecimal digits, either case
    std::uint64_t size = 0;
    std::string format = "portable-zip";
};

struct NativeUpdateManifest {
    std::uint32_t schema = 0;
    std::string version;
    std::string notes;
    std::string published_at;
    std::map<std::string, NativeUpdateArtifact> platforms;
};

struct PackageMetadata {
    std::uint32_t schema = 0;
    std::string version;
    std::string platform;
};

// The hand-over from the station to the maintenance helper. Paths are kept as the text the
// station wrote.
struct ApplyPlan {
    std::uint32_t schema = 0;
    std::string package_version;
    std::string package_signature;
    std::string package_sha256;
    std::uint64_t package_size = 0;
    stdfs::path archive_path;
    stdfs::path install_root;
    std::string launch_executable;
    stdfs::path health_marker;
    std::string health_token;
    stdfs::path status_path;
    stdfs::path transaction_root;
    stdfs::path data_root;
    stdfs::path data_backup;
    std::uint32_t parent_pid = 0;
    std::uint64_t startup_timeout_seconds = 0;
};

struct RollbackEntry {
    std::string relative_path;
    bool existed = false;
    std::string sha256;  // of the saved copy; empty when the file did not exist
};

struct Rollback {
    std::uint32_t schema = 0;
    std::string version;
    stdfs::path transaction_root;
    std::vector<RollbackEntry> entries;
};

common::Result<NativeUpdateManifest> parse_manifest(std::string_view text);
common::Result<PackageMetadata> parse_package_metadata(std::string_view text);
common::Result<ApplyPlan> parse_apply_plan(std::string_view text);
common::Result<Rollback> parse_rollback(std::string_view text);

// File forms: pretty JSON, two-space indentation, keys in declaration order, UTF-8 unescaped,
// no final line break. "path contains invalid UTF-8 characters" for a path that is not UTF-8.
common::Result<std::string> serialize_apply_plan(const ApplyPlan& plan);
common::Result<std::string> serialize_rollback(const Rollback& record);

// Reads a whole file and parses it; a read failure gives the system's text alone.
common::Result<ApplyPlan> read_apply_plan(const stdfs::path& path);
common::Result<Rollback> read_rollback_record(const stdfs::path& path);

common::Status write_apply_plan(const stdfs::path& path, const ApplyPlan& plan);
common::Status write_rollback_record(const stdfs::path& path, const Rollback& record);

// Pretty JSON of `value` (its own key order) written through "<stem>.tmp" and atomic_publish.
common::Status write_json_atomically(const stdfs::path& path, const json::OrderedJson& value);

// Writes `bytes` to the temporary file of `path` ("<stem>.tmp") and publishes it onto `path`.
common::Status write_through_temporary(const stdfs::path& path, std::string_view bytes);

}  // namespace native_update
