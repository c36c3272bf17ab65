#pragma once
// File-system primitives of the platform: atomic replace with durability, crash-safe whole-file
// writes and the per-user application-data folder. Everything that keeps a file in the data
// directory goes through write_file_atomic, so a reader sees the old or the new content,
// never a partial file, even when the process is killed mid-write or the power fails.

#include "platform/result/result.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform::fs {

namespace stdfs = std::filesystem;

// The temporary file a write of `target` uses: ".<name>.<pid>.<16 random hex digits>.tmp"
// beside it. The random part keeps a new name clear of the leftovers of a crashed process
// that had the same pid, and of other writers in this one.
stdfs::path temp_path_for(const stdfs::path& target);

// rename(2) of source over target, then fsync of the target's folder so the new name is on
// disk before we report success. Never deletes the target first.
platform::Status replace_file(const stdfs::path& source, const stdfs::path& target);

// Creates the parent folders, writes `bytes` to a new temporary file, fsyncs it and replaces
// the target. On failure the temporary file is removed and the target is untouched.
// Error texts: "failed to create <dir>: ...", "failed to create <tmp>: ...",
// "failed to flush <tmp>: ...", "failed to replace <target> atomically: ...".
platform::Status write_file_atomic(const stdfs::path& target, std::string_view bytes,
                                   bool executable = false);

// Whole-file read. Absent file: error text starting with "not found: ".
platform::Result<std::string> read_file(const stdfs::path& path);

// Copies `source` to `destination` durably: creates the destination's parent folders, copies
// every byte into the destination (created or truncated), gives it the source's permission
// bits (a copied program stays executable; set-id bits are never carried over) and flushes it
// to disk. A folder as source is refused before anything is created. The error says which
// step failed, so callers can name the files in their own words; its text is the system's.
enum class CopyStep { create_folder, open_source, create_destination, copy, flush };
struct CopyError {
    CopyStep step;
    std::string text;
};
std::expected<void, CopyError> copy_file_durable(const stdfs::path& source,
                                                 const stdfs::path& destination);

// A whole file read from a place the station does not own (a USB stick): only a regular file
// (a named pipe, a device or a folder is refused at once, without waiting for a writer), at
// most `limit` bytes (a file that grows while it is read is refused once it passes the limit,
// never read on), within `time_limit`, and given up as soon as `stopped` (may be empty) answers
// true, so a station that is asked to end never waits for the stick.
//
// The file is opened and read by a child process forked for it (run_bounded_child of stick.h,
// which has the writes and look-ups of the same kind; a read that a failing stick never
// answers holds its thread, and with it its process, past any signal): the caller waits
// for the child at most `time_limit`, and at most `answer_limit` between two answers of the
// stick. A child given up on is left behind, killed, and collected by a detached thread once
// its read returns; the station does not wait for it and ends on time. The child keeps no
// descriptor of the station open (no listening socket, no database).
inline constexpr std::chrono::milliseconds kStickAnswerLimit{10'000};
struct BoundedRead {
    std::uint64_t limit = 0;
    std::chrono::milliseconds time_limit{0};
    std::function<bool()> stopped;
    std::chrono::milliseconds answer_limit = kStickAnswerLimit;
};
enum class ReadRefusal { missing, not_regular, too_large, too_slow, no_answer, stopped, failed };
struct BoundedReadError {
    ReadRefusal why;
    // "not found", "not a regular file", "larger than the limit of <n> bytes", "not read within
    // <n> s", "the stick does not answer", "the station is stopping", or the system's text.
    std::string text;
    // too_large: the file's size when it was opened (0 when it was not seen).
    std::uint64_t size = 0;
};
std::expected<std::string, BoundedReadError> read_bounded_file(const stdfs::path& path,
                                                               const BoundedRead& bounds);

// Makes `dir` (and its missing parents) a folder only its owner may enter: created with mode
// 0700 whatever the umask, and an existing one stripped of every group and other permission.
// Errors: "failed to create <dir>: ...", "failed to restrict <dir>: ...".
platform::Status make_private_dir(const stdfs::path& dir);

// fsync of a folder (after creating or renaming entries in it).
platform::Status sync_directory(const stdfs::path& dir);

// The per-user application-data folder: $XDG_DATA_HOME, else $HOME/.local/share.
// Fails when neither variable gives a folder.
platform::Result<stdfs::path> app_data_dir();

// strerror() text of errno, for "context: cause" messages.
std::string errno_text(int err);

}  // namespace platform::fs
