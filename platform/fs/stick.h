#pragma once
// Work on a file system the station does not own (a USB stick, a folder that may sit on one):
// writes, look-ups and any other file-system work done by a child process forked for it, which
// the caller waits for only within its limits. read_bounded_file (fs.h) is the read of the
// same kind.
//
// A call that a failing stick never answers cannot be ended from outside: the kernel lets no
// signal end it, not even SIGKILL, and a process with such a thread does not end either. So the
// stick is touched only by a child that is left behind, killed, when the caller gives up: the
// caller answers within its limits, the station ends on time, and the child ends by itself
// once its call comes back (SIGKILL is then taken at once, so nothing after the hanging call
// runs). A child given up on is collected by a detached thread of its own.
//
// Callable from any thread; the child keeps no descriptor of the station open.

#include "platform/fs/fs.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform::fs {

// How long the caller waits: at most `time_limit` in all, at most `answer_limit` between two
// answers of the child, and not at all once `stopped` (may be empty) answers true.
struct StickLimits {
    std::chrono::milliseconds time_limit{0};
    std::function<bool()> stopped;
    std::chrono::milliseconds answer_limit = kStickAnswerLimit;
};

enum class GiveUp { too_slow, no_answer, stopped, failed };
struct ChildRefusal {
    GiveUp why;
    // too_slow: "not done within <n> s"; no_answer: "the stick does not answer"; stopped: "the
    // station is stopping"; failed: the system's text.
    std::string text;
};
struct ChildEnd {
    int code = 0;        // the body's answer (its exit code, 0..255)
    std::string answer;  // every byte the body wrote to its descriptor
};

// Runs `body` in a forked child, which ends with the body's answer as its exit code. The body
// may use only calls that are safe after a fork of a process with threads (system calls on
// buffers of its own, no allocation), and tells its progress by writing to the descriptor it
// is given: every write counts as an answer. A child that ends by a signal is `failed`.
std::expected<ChildEnd, ChildRefusal> run_bounded_child(const std::function<int(int out)>& body,
                                                        const StickLimits& limits);

// write_file_atomic onto a stick: the missing parent folders created, the bytes written to a
// new temporary file beside the target (temp_path_for), flushed to the device as they go, then
// renamed over the target and the folder flushed. The target holds its old content or the
// whole new one, never a part: a write given up on leaves at most the temporary file (whose
// name says it is one), which a stick that answers again keeps until it is removed.
enum class WriteStep { create_folder, create, flush, replace };
enum class WriteRefusal { refused, too_slow, no_answer, stopped, failed };
struct BoundedWriteError {
    WriteRefusal why;
    // refused: write_file_atomic's texts ("failed to create <dir>: ...", "failed to create
    // <tmp>: ...", "failed to flush <tmp>: ...", "failed to replace <target> atomically: ...").
    // Otherwise: "not written within <n> s", "the stick does not answer", "the station is
    // stopping", or the system's text.
    std::string text;
    WriteStep step = WriteStep::create_folder;  // refused: the step that failed
};
std::expected<void, BoundedWriteError> write_bounded_file(const stdfs::path& target,
                                                          std::string_view bytes,
                                                          const StickLimits& limits,
                                                          bool executable = false);

// What stands at a path (stat(2), a link followed): nothing, a regular file, a folder, or
// something else (a named pipe, a device, a socket).
enum class FileKind { missing, regular, folder, other };
std::expected<FileKind, ChildRefusal> look_up_bounded(const stdfs::path& path,
                                                      const StickLimits& limits);

}  // namespace platform::fs
