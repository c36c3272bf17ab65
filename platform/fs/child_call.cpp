// run_bounded_child: file-system work in a forked child that the caller never waits for longer
// than its limits, and leaves behind, killed, when it gives up.

#include "platform/fs/stick.h"
#include "platform/fs/unique_fd.h"
#include "platform/thread/thread_name.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

namespace platform::fs {
namespace {

using Clock = std::chrono::steady_clock;

// How often the waiting caller asks `stopped`.
constexpr std::chrono::milliseconds kStopPoll{50};

std::unexpected<ChildRefusal> refused(GiveUp why, std::string text) {
    return std::unexpected(ChildRefusal{why, std::move(text)});
}

// Ends a child given up on: it dies once its call returns, and a thread of its own collects it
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

[[noreturn]] void run_in_child(const std::function<int(int)>& body, int out) {
    // Nothing of the station stays open here (its listening sockets, its databases): only the
    // pipe back, as standard output.
    if (::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
    ::close_range(STDERR_FILENO, ~0U, 0);
    ::close(STDIN_FILENO);
    // A reader that went away must end the child, not a signal the body did not ask for.
    ::signal(SIGPIPE, SIG_IGN);
    ::_exit(body(STDOUT_FILENO) & 0xff);
}

}  // namespace

std::expected<ChildEnd, ChildRefusal> run_bounded_child(const std::function<int(int out)>& body,
                                                        const StickLimits& limits) {
    const auto started = Clock::now();
    const auto deadline = started + limits.time_limit;
    auto stopping = [&] { return limits.stopped && limits.stopped(); };
    if (stopping()) return refused(GiveUp::stopped, "the station is stopping");

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return refused(GiveUp::failed, errno_text(errno));
    UniqueFd from_child(ends[0]);
    UniqueFd to_parent(ends[1]);
    const pid_t child = ::fork();
    if (child < 0) return refused(GiveUp::failed, errno_text(errno));
    if (child == 0) run_in_child(body, to_parent.get());
    to_parent.close();

    ChildEnd end;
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
                end.answer.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                int status = 0;
                pid_t reaped;
                while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
                }
                if (reaped < 0) return refused(GiveUp::failed, errno_text(errno));
                if (!WIFEXITED(status)) return refused(GiveUp::failed, "the child was ended");
                end.code = WEXITSTATUS(status);
                return end;
            } else if (errno != EINTR && errno != EAGAIN) {
                const int err = errno;
                leave_behind(child);
                return refused(GiveUp::failed, errno_text(err));
            }
        } else if (polled < 0 && errno != EINTR) {
            const int err = errno;
            leave_behind(child);
            return refused(GiveUp::failed, errno_text(err));
        }
        std::optional<std::unexpected<ChildRefusal>> given_up;
        if (stopping()) {
            given_up = refused(GiveUp::stopped, "the station is stopping");
        } else if (now - last_answer > limits.answer_limit) {
            // Before the time limit: a stick that has gone silent is told as such even when
            // its time is up as well.
            given_up = refused(GiveUp::no_answer, "the stick does not answer");
        } else if (now > deadline) {
            // A child silent for half its time when the time is up hangs rather than crawls:
            // where both limits are equal, a hang whose first answer came late (a busy machine)
            // would otherwise be told as a slow stick.
            if (now - last_answer >= std::min(limits.answer_limit, limits.time_limit / 2)) {
                given_up = refused(GiveUp::no_answer, "the stick does not answer");
            } else {
                const auto seconds =
                    std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
                given_up =
                    refused(GiveUp::too_slow, "not done within " + std::to_string(seconds) + " s");
            }
        }
        if (given_up) {
            leave_behind(child);
            return std::move(*given_up);
        }
    }
}

}  // namespace platform::fs
