/*
 * Keeps an append-only log file under a size limit. Opening creates the folder, measures an
 * existing file and hands its length and descriptor to RuntimeState; each write then cleans its
 * text, rotates if the line would not fit, and writes straight to the descriptor. The running size
 * in RuntimeState saves asking the file system each time, so it must change together with the
 * file, under the same mutex.
 */
#include "webview/lifecycle/runtime_log.h"

#include "core/common/numbers.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

namespace lifecycle {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLevelChars = 12;
constexpr std::size_t kMaxMessageChars = 8192;

std::uint64_t unix_millis() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // A clock set before 1970 gives a negative count, which would turn into a huge number as
    // unsigned.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

RuntimeLogFile::~RuntimeLogFile() {
    if (fd_ >= 0) ::close(fd_);
}

common::Status RuntimeLogFile::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, so the loop drops what was taken and goes on;
        // a call interrupted by a signal before writing anything is repeated.
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return common::fail("failed to write runtime log", platform::fs::errno_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return common::ok();
}

RuntimeState::RuntimeState(fs::path folder, std::unique_ptr<RuntimeLogFile> file,
                           std::uint64_t size)
    : folder_(std::move(folder)), file_(std::move(file)), size_(size) {}

common::Result<std::unique_ptr<RuntimeLogFile>> open_runtime_log_file(const fs::path& path) {
    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps programs
    // executed from this process from inheriting the descriptor.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return common::fail("failed to open runtime log " + path.string(),
                            platform::fs::errno_text(errno));
    }
    return std::make_unique<RuntimeLogFile>(fd);
}

common::Result<std::shared_ptr<RuntimeState>> open_runtime_logger(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return common::fail("failed to create log directory " + folder.string(), ec.message());
    }
    const fs::path current = folder / kRuntimeLogName;
    auto length = fs::file_size(current, ec);
    // On a first run the file does not exist, and the failed call returns the largest value, not
    // 0; used as it is, it would force a rotation at the first line.
    std::uint64_t size = ec ? 0 : static_cast<std::uint64_t>(length);
    auto file = open_runtime_log_file(current);
    if (!file) return std::unexpected(file.error());
    return std::make_shared<RuntimeState>(folder, std::move(*file), size);
}

std::string clean_log_field(std::string_view text, std::size_t max_chars) {
    std::string out;
    // A UTF-8 character takes at most four bytes.
    out.reserve(std::min(text.size(), max_chars * 4));
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\0' || c == '\r' || c == '\n') continue;
        // Count characters, not bytes: continuation bytes belong to the character before.
        const bool starts_char = (c & 0xC0) != 0x80;
        if (starts_char) {
            // The cut is made only where a new character starts, so the last one kept has all its
            // bytes: with a limit of 2, "aéb" gives "aé", which is three bytes.
            if (chars == max_chars) break;
            ++chars;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

common::Status write_runtime_log(RuntimeState& state, std::string_view level,
                                 std::string_view message) {
    std::string line = std::to_string(unix_millis());
    line.append(" [").append(clean_log_field(level, kMaxLevelChars)).append("] ");
    line.append(clean_log_field(message, kMaxMessageChars)).push_back('\n');

    std::lock_guard lock(state.logger_mutex_);
    // With 2097100 bytes in the file, a line of 52 bytes still fits exactly at 2097152, while one
    // of 53 rotates first.
    if (common::saturating_add(state.size_, line.size()) > kRuntimeLogRotateBytes) {
        // Every line is written through, so there is nothing buffered to flush first.
        const fs::path current = state.folder_ / kRuntimeLogName;
        const fs::path previous = state.folder_ / kPreviousRuntimeLogName;
        std::error_code ec;
        fs::remove(previous, ec);  // a missing file is no error
        if (ec) {
            return common::fail("failed to remove previous runtime log " + previous.string(),
                                ec.message());
        }
        if (fs::exists(current, ec)) {
            fs::rename(current, previous, ec);
            if (ec) {
                return common::fail("failed to rotate runtime log " + current.string(),
                                    ec.message());
            }
        }
        auto fresh = open_runtime_log_file(current);
        if (!fresh) return std::unexpected(fresh.error());
        // Replacing the object closes the old descriptor, which a rename leaves attached to the
        // renamed file.
        state.file_ = std::move(*fresh);
        state.size_ = 0;
    }
    if (auto written = state.file_->write_all(line); !written) return written;
    state.size_ = common::saturating_add(state.size_, line.size());
    return common::ok();
}

common::Status log_data_directory(RuntimeState& state, const fs::path& data_dir) {
    return write_runtime_log(state, "INFO",
                             "legacy-compatible data directory: " + data_dir.string());
}

}  // namespace lifecycle
