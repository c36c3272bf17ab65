/*
 * Builds the whole entry in memory and appends it with one system call; any failure on the way
 * drops the entry silently, so the caller learns nothing of it.
 */
#include "core/selector_log/selector_log.h"

#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace selector_log {

std::optional<std::filesystem::path> selector_log_path() {
    auto base = platform::fs::app_data_dir();
    if (!base) return std::nullopt;
    return *base / "morvenkast-desktop" / "logs" / "runtime-selector.log";
}

void append_selector_log(std::string_view message) {
    auto path = selector_log_path();
    if (!path) return;
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    if (ec) return;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    // A clock set before 1970 gives a negative count; it is written as 0, so each line still
    // starts with plain digits.
    std::string line = std::to_string(seconds < 0 ? 0 : seconds);
    line.push_back(' ');
    // Replaced one for one: "a\r\nb" becomes "a", two blanks, "b".
    for (char c : message) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    line.push_back('\n');
    int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write, so lines of the two programs never interleave inside a line.
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace selector_log
