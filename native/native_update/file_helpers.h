#pragma once
// File helpers of the update path, shared by the native station and the maintenance helper:
// atomic publication of a file through a ".update-new" staging file beside the target,
// durable copies of files and folders (permission bits kept, so a copied program stays
// executable), the checks of a plain file name and of a relative path taken from a record,
// the lookup of the maintenance helper's program, the UNIX time as text and random ids.
// No state is kept between calls; every failure is returned as a text.

#include "core/common/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace native_update {

namespace stdfs = std::filesystem;

inline constexpr std::string_view kStagingSuffix = ".update-new";
inline constexpr std::string_view kMaintenanceExecutableEnv = "MORVENKAST_MAINTENANCE_EXECUTABLE";
// The helper's program file beside the station (no ".exe" on Linux).
inline constexpr std::string_view kMaintenanceFileName = "morvenkast-maintenance";
inline constexpr std::size_t kMaxRelativePathComponents = 8;

// Copies `source` into "<target name>.update-new" beside `target`, flushes it and renames it
// over `target`. Errors: "invalid target name"; the copy's system text alone; "atomically
// publish update file: <system text>" when the rename fails (the staging file stays).
common::Status atomic_publish(const stdfs::path& source, const stdfs::path& target);

// Copies a folder tree: sub-folders (not links to folders) recursively, everything else with
// platform::fs::copy_file_durable. The first failure ends the copy with the system's text.
common::Status copy_dir(const stdfs::path& source, const stdfs::path& target);

// Path components by the Windows rules, which the records written on any platform follow:
// "/" and "\" both separate, a drive ("C:") or network ("\\server\share") prefix and a leading
// root are components of their own, "." is kept only as the first component.
struct PathComponent {
    enum class Kind { prefix, root, current, parent, normal };
    Kind kind;
    std::string text;
    friend auto operator<=>(const PathComponent&, const PathComponent&) = default;
};
std::vector<PathComponent> split_path(std::string_view text);

// `base` joined with the components of a relative path text (either separator); prefixes,
// roots and "." are skipped, so only checked paths should be joined.
stdfs::path join_relative(const stdfs::path& base, std::string_view relative);

// The text unchanged when it is exactly one plain name, else "expected a single file name".
common::Result<std::string> single_file_name(std::string_view text);

// 1 to 8 plain names. Errors: "unsafe rollback path: <text>" at the first component that is
// not a plain name, "invalid rollback path: <text>" for none or more than 8.
common::Status validate_rollback_path(std::string_view text);

// MORVENKAST_MAINTENANCE_EXECUTABLE when it names a regular file, else
// "<install folder>/morvenkast-maintenance"; "morvenkast-maintenance helper is missing".
common::Result<stdfs::path> maintenance_executable(const stdfs::path& install_root);

// Whole seconds since 1970-01-01 UTC in decimal; "0" before 1970.
std::string now_unix_text();

// Absolute on this platform: the path begins with "/".
bool is_absolute_path(const stdfs::path& path);

// The system's text for an errno value, with its number: "<message> (os error N)".
std::string os_error_text(int err);

// The path with its extension replaced by "tmp" (appended when it has none).
stdfs::path temporary_path_for(const stdfs::path& path);

// The canonical form of an existing path; "<context>: <system text>" otherwise.
common::Result<stdfs::path> canonical_path(const stdfs::path& path, std::string_view context);

// True when `inner` begins with every component of `outer` (both already canonical).
bool path_is_within(const stdfs::path& inner, const stdfs::path& outer);

}  // namespace native_update
