#pragma once
// The runtime log of the web-view station: "morvenkast-webview.log" in the shell's log folder
// ("<local application data>/<identifier>/logs"), one line per record:
//   <Unix time in ms> [<LEVEL>] <message>\n
// Levels are "INFO", "WARN", "ERROR" and "RENDERER" (the front end's own lines). Every line
// is written through at once; before a line would take the file past 2 MiB the file becomes
// "morvenkast-webview.previous.log" (replacing the older one) and a new file is begun.
// RuntimeState is the shell-managed state that holds the logger and the exit-requested flag;
// any thread may write, one line at a time under the logger's mutex.

#include "core/common/result.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace lifecycle {

inline constexpr std::string_view kRuntimeLogName = "morvenkast-webview.log";
inline constexpr std::string_view kPreviousRuntimeLogName = "morvenkast-webview.previous.log";
inline constexpr std::uint64_t kRuntimeLogRotateBytes = 2 * 1024 * 1024;

// An open log file written through with write(2); closed with the object.
class RuntimeLogFile {
  public:
    explicit RuntimeLogFile(int fd) : fd_(fd) {}
    ~RuntimeLogFile();
    RuntimeLogFile(const RuntimeLogFile&) = delete;
    RuntimeLogFile& operator=(const RuntimeLogFile&) = delete;
    // Writes all of `bytes`; "failed to write runtime log: <cause>".
    common::Status write_all(std::string_view bytes);

  private:
    int fd_;
};

class RuntimeState {
  public:
    RuntimeState(std::filesystem::path folder, std::unique_ptr<RuntimeLogFile> file,
                 std::uint64_t size);

    const std::filesystem::path& log_folder() const { return folder_; }
    std::filesystem::path log_path() const { return folder_ / kRuntimeLogName; }

    // Set once by the quit request; while set, further quit requests do nothing.
    std::atomic<bool> shutdown_requested{false};

  private:
    friend common::Status write_runtime_log(RuntimeState&, std::string_view, std::string_view);
    std::mutex logger_mutex_;
    std::filesystem::path folder_;
    std::unique_ptr<RuntimeLogFile> file_;
    std::uint64_t size_;
};

// Opens `path` for appending, creating it. "failed to open runtime log <path>: <cause>".
common::Result<std::unique_ptr<RuntimeLogFile>> open_runtime_log_file(
    const std::filesystem::path& path);

// Creates the folder ("failed to create log directory <folder>: <cause>") and opens the current
// file, noting its length (0 when unreadable).
common::Result<std::shared_ptr<RuntimeState>> open_runtime_logger(
    const std::filesystem::path& folder);

// Appends one line. NUL, CR and LF are removed from level and message; the level is cut to 12
// characters and the message to 8192 characters. Errors: "failed to flush runtime log: ..",
// "failed to remove previous runtime log <path>: ..", "failed to rotate runtime log <path>:
// ..", "failed to open runtime log <path>: ..", "failed to write runtime log: ..".
common::Status write_runtime_log(RuntimeState& state, std::string_view level,
                                 std::string_view message);

// "legacy-compatible data directory: <folder>" at INFO.
common::Status log_data_directory(RuntimeState& state, const std::filesystem::path& data_dir);

// The line as written (without the time), for callers that check what a line will hold.
std::string clean_log_field(std::string_view text, std::size_t max_chars);

}  // namespace lifecycle
