/*
 * Runs the stuck_fs program as a child over a backing folder and waits until its mount shows up in
 * the mount table. Where that cannot work, the reason is stored instead. The wait functions then
 * read the child's "hang [...]" lines to learn that a call has got stuck, and the destructor stops
 * the child and clears a mount left behind.
 */
#include "tests/support/stuck_stick.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace support {
namespace {

using namespace std::chrono_literals;

// The mount point is in this process's mount table, which writes a space, a tab, a line end
// and a backslash of a path as octal escapes.
bool mounted(const std::filesystem::path& point) {
    std::ifstream table("/proc/self/mountinfo");
    std::string escaped;
    for (char ch : point.string()) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\\') {
            static constexpr char kOctal[] = "01234567";
            const auto byte = static_cast<unsigned char>(ch);
            escaped += '\\';
            // Three octal digits, high bits first: a space is byte 32, which gives 0, 4, 0 and so
            // "\040".
            escaped += kOctal[byte >> 6];
            escaped += kOctal[(byte >> 3) & 7];
            escaped += kOctal[byte & 7];
        } else {
            escaped += ch;
        }
    }
    // The spaces on both sides make the match a whole field, so ".../stick" is not found in
    // ".../stick-files".
    const std::string wanted = " " + escaped + " ";
    for (std::string line; std::getline(table, line);) {
        if (line.find(wanted) != std::string::npos && line.find("stuck_fs") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

StuckStick::StuckStick(const std::filesystem::path& parent, std::vector<std::string> stuck)
    : files_(parent / "stick-files"), mount_(parent / "stick") {
    std::error_code ec;
    std::filesystem::create_directories(files_, ec);
    std::filesystem::create_directories(mount_, ec);
#ifndef MORVENKAST_STUCK_FS_PROGRAM
    why_not_ = "libfuse3 was not found when the tests were built (Debian: libfuse3-dev)";
    (void)stuck;
    return;
#else
    // Opening the device first gives a precise reason, such as a missing device or no permission,
    // without starting the child.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        why_not_ = "no FUSE here: /dev/fuse: " + std::string(std::strerror(errno));
        return;
    }
    ::close(fuse);
    std::vector<std::string> args{files_.string(), mount_.string()};
    // The hanging names follow the two folders, the order in which the program reads its
    // arguments.
    args.insert(args.end(), stuck.begin(), stuck.end());
    daemon_ = std::make_unique<ProgramRun>(MORVENKAST_STUCK_FS_PROGRAM, args);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!mounted(mount_)) {
        // The short wait for an exit is also the pause between two looks at the mount table, so a
        // child that gives up is noticed at once and its output becomes the reason.
        if (auto ended = daemon_->wait_exit(20ms)) {
            why_not_ = "cannot mount a FUSE file system here (exit " + std::to_string(*ended) +
                       "): " + daemon_->output();
            daemon_.reset();
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The child is kept here, so the destructor still stops it.
            why_not_ = "the FUSE file system did not mount within 30 s";
            return;
        }
    }
#endif
}

bool StuckStick::wait_for_hang(const std::string& name, std::chrono::milliseconds timeout) {
    // The closing bracket is part of the prefix, so waiting for "a" does not accept "a.tmp".
    return daemon_ && daemon_->wait_for_line("hang [" + name + "]", timeout).has_value();
}

std::optional<std::string> StuckStick::wait_for_hang_below(const std::string& prefix,
                                                           std::chrono::milliseconds timeout) {
    if (!daemon_) return std::nullopt;
    // The bracket is left open here, so any path beginning with `prefix` matches.
    auto line = daemon_->wait_for_line("hang [" + prefix, timeout);
    if (!line || !line->ends_with(']')) return std::nullopt;
    // "hang [" is 6 characters and "]" one more: "hang [out/a]" has 12, so 5 are taken from
    // position 6, "out/a".
    return line->substr(6, line->size() - 7);
}

StuckStick::~StuckStick() {
    if (!daemon_) return;
    // SIGTERM ends the file system's loop and unmounts it; the hanging reads then fail.
    daemon_->send_signal(SIGTERM);
    // SIGKILL is the fallback after 10 seconds; the second wait collects the exit, or returns at
    // once when it is already known.
    if (!daemon_->wait_exit(10s)) daemon_->send_signal(SIGKILL);
    (void)daemon_->wait_exit(10s);
    // A killed child cannot unmount for itself; the lazy detach works even while files there are
    // still open.
    if (mounted(mount_)) ::umount2(mount_.c_str(), MNT_DETACH);
}

}  // namespace support
