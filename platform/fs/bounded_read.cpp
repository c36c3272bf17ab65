// read_bounded_file: a stick's file read by a child process that the caller never waits for
// longer than its limits.
//
// A read that a failing stick never answers cannot be ended from outside: the kernel lets no
// signal end it, not even SIGKILL, and a process with such a thread does not end either. So
// the stick is touched only by a child that this process forks for the one read, and leaves
// behind when it gives up: the station then ends on time, and the child ends by itself once
// its read comes back.

#include "platform/fs/fs.h"
#include "platform/fs/unique_fd.h"
#include "platform/thread/thread_name.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform::fs {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = std::expected<std::string, BoundedReadError>;

// How the child ends: 0 once every byte is written, an errno value (1..199) when the system
// refused, or one of these.
constexpr int kChildMissing = 200;
constexpr int kChildNotRegular = 201;
constexpr int kChildTooLarge = 202;

Outcome refused(ReadRefusal why, std::string text) {
    return std::unexpected(BoundedReadError{why, std::move(text)});
}

Outcome too_large(std::uint64_t limit, std::uint64_t size) {
    return std::unexpected(
        BoundedReadError{ReadRefusal::too_large,
                         "larger than the limit of " + std::to_string(limit) + " bytes", size});
}

// The child's whole work: only system calls that are safe after a fork of a process with
// threads, on a buffer of its own stack. Writes the file's size as it is found (8 bytes, the
// machine's order), then at most limit + 1 bytes of the file, to `out`.
[[noreturn]] void read_in_child(const char* path, std::uint64_t limit, int out) {
    // Nothing of the station stays open here (its listening sockets, its databases): only the
    // pipe back, as standard output.
    if (::dup2(out, STDOUT_FILENO) < 0) ::_exit(errno);
    ::close_range(STDERR_FILENO, ~0U, 0);
    ::close(STDIN_FILENO);
    // Non-blocking, so a named pipe opens at once (instead of waiting for a writer) and is
    // then refused by what it is.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) ::_exit(errno == ENOENT || errno == ENOTDIR ? kChildMissing : errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) ::_exit(errno);
    if (!S_ISREG(st.st_mode)) ::_exit(kChildNotRegular);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (::write(STDOUT_FILENO, &size, sizeof size) != sizeof size) ::_exit(errno ? errno : EIO);
    if (size > limit) ::_exit(kChildTooLarge);
    char buffer[65536];
    std::uint64_t sent = 0;
    for (;;) {
        const std::uint64_t room = limit + 1 - sent;
        const ssize_t n = ::read(
            fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer)));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::_exit(errno);
        }
        if (n == 0) ::_exit(0);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ::_exit(errno);
            }
            done += w;
        }
        sent += static_cast<std::uint64_t>(n);
        if (sent > limit) ::_exit(kChildTooLarge);
    }
}

// The child's end once its pipe is closed.
Outcome outcome_of(int status, std::string bytes, std::uint64_t size, std::uint64_t limit) {
    if (!WIFEXITED(status)) return refused(ReadRefusal::failed, "the reading process was ended");
    switch (const int code = WEXITSTATUS(status)) {
        case 0:
            return bytes;
        case kChildMissing:
            return refused(ReadRefusal::missing, "not found");
        case kChildNotRegular:
            return refused(ReadRefusal::not_regular, "not a regular file");
        case kChildTooLarge:
            return too_large(limit, size);
        default:
            return refused(ReadRefusal::failed, errno_text(code));
    }
}

// Ends a child given up on: it dies once its read returns, and a thread of its own collects it
// then, holding nothing but its number.
void leave_behind(pid_t child) {
    ::kill(child, SIGKILL);
    try {
        std::thread([child] {
            thread::set_current_name("morvenkast-stick");
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to collect it: it stays a finished child until this process ends.
    }
}

// How often the waiting caller asks `stopped`.
constexpr std::chrono::milliseconds kStopPoll{50};

}  // namespace

Outcome read_bounded_file(const stdfs::path& path, const BoundedRead& bounds) {
    const auto started = Clock::now();
    const auto deadline = started + bounds.time_limit;
    auto stopping = [&] { return bounds.stopped && bounds.stopped(); };
    if (stopping()) return refused(ReadRefusal::stopped, "the station is stopping");

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return refused(ReadRefusal::failed, errno_text(errno));
    UniqueFd from_child(ends[0]);
    UniqueFd to_parent(ends[1]);
    const std::string path_text = path.string();
    const pid_t child = ::fork();
    if (child < 0) return refused(ReadRefusal::failed, errno_text(errno));
    if (child == 0) read_in_child(path_text.c_str(), bounds.limit, to_parent.get());
    to_parent.close();

    // The size comes first, then the file's bytes.
    std::string header;
    std::optional<std::uint64_t> size;
    std::string bytes;
    auto last_answer = started;
    char buffer[65536];
    for (;;) {
        pollfd ready{from_child.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(kStopPoll.count()));
        const auto now = Clock::now();
        if (polled > 0) {
            const ssize_t n = ::read(from_child.get(), buffer, sizeof buffer);
            if (n > 0) {
                last_answer = now;
                std::string_view got(buffer, static_cast<std::size_t>(n));
                if (!size) {
                    const std::size_t take =
                        std::min(got.size(), sizeof(std::uint64_t) - header.size());
                    header.append(got.substr(0, take));
                    got.remove_prefix(take);
                    if (header.size() == sizeof(std::uint64_t)) {
                        std::uint64_t value = 0;
                        std::memcpy(&value, header.data(), sizeof value);
                        size = value;
                    }
                }
                bytes.append(got);
                if (bytes.size() > bounds.limit) {
                    leave_behind(child);
                    return too_large(bounds.limit, size.value_or(0));
                }
            } else if (n == 0) {
                int status = 0;
                pid_t reaped;
                while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
                }
                if (reaped < 0) return refused(ReadRefusal::failed, errno_text(errno));
                return outcome_of(status, std::move(bytes), size.value_or(0), bounds.limit);
            } else if (errno != EINTR && errno != EAGAIN) {
                const int err = errno;
                leave_behind(child);
                return refused(ReadRefusal::failed, errno_text(err));
            }
        } else if (polled < 0 && errno != EINTR) {
            const int err = errno;
            leave_behind(child);
            return refused(ReadRefusal::failed, errno_text(err));
        }
        std::optional<Outcome> given_up;
        if (stopping()) {
            given_up = refused(ReadRefusal::stopped, "the station is stopping");
        } else if (now - last_answer > bounds.answer_limit) {
            // Before the time limit: a stick that has gone silent is told as such even when
            // its time is up as well.
            given_up = refused(ReadRefusal::no_answer, "the stick does not answer");
        } else if (now > deadline) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(bounds.time_limit).count();
            given_up =
                refused(ReadRefusal::too_slow, "not read within " + std::to_string(seconds) + " s");
        }
        if (given_up) {
            leave_behind(child);
            return std::move(*given_up);
        }
    }
}

}  // namespace platform::fs
