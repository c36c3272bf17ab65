// read_bounded_file: a stick's file read on a detached thread that the caller never waits for
// longer than its limits.

#include "platform/fs/fs.h"
#include "platform/fs/unique_fd.h"
#include "platform/thread/thread_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::fs {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = std::expected<std::string, BoundedReadError>;

// What the caller and the reading thread share; each holds it, so whichever ends last frees it.
struct Reading {
    std::mutex mutex;  // guards outcome
    std::condition_variable finished;
    std::optional<Outcome> outcome;
    // Bumped each time an open or a read comes back: the caller sees a stick that still answers.
    std::atomic<std::uint64_t> answers{0};
    // Set once the caller has given up: the thread reads no further.
    std::atomic<bool> abandoned{false};
};

Outcome refused(ReadRefusal why, std::string text) {
    return std::unexpected(BoundedReadError{why, std::move(text)});
}

Outcome too_large(std::uint64_t limit) {
    return refused(ReadRefusal::too_large,
                   "larger than the limit of " + std::to_string(limit) + " bytes");
}

Outcome too_slow(std::chrono::milliseconds time_limit) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time_limit).count();
    return refused(ReadRefusal::too_slow, "not read within " + std::to_string(seconds) + " s");
}

// The read itself, on the reading thread: everything it touches is its own or in `reading`.
Outcome read_on_thread(const stdfs::path& path, std::uint64_t limit, Clock::time_point deadline,
                       std::chrono::milliseconds time_limit, Reading& reading) {
    // Non-blocking, so a named pipe opens at once (instead of waiting for a writer) and is
    // then refused by what it is.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    reading.answers.fetch_add(1);
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return refused(ReadRefusal::missing, "not found");
        return refused(ReadRefusal::failed, errno_text(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refused(ReadRefusal::failed, errno_text(errno));
    if (!S_ISREG(st.st_mode)) return refused(ReadRefusal::not_regular, "not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > limit) return too_large(limit);
    std::string out;
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> buffer(kChunk);
    for (;;) {
        if (reading.abandoned.load()) return refused(ReadRefusal::stopped, "given up");
        if (Clock::now() > deadline) return too_slow(time_limit);
        // One byte past the limit is all it takes to refuse the file.
        const std::uint64_t room = limit + 1 - out.size();
        const ssize_t n = ::read(fd.get(), buffer.data(),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(room, kChunk)));
        reading.answers.fetch_add(1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refused(ReadRefusal::failed, errno_text(errno));
        }
        if (n == 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
        if (out.size() > limit) return too_large(limit);
    }
    return out;
}

// How often the waiting caller asks `stopped`.
constexpr std::chrono::milliseconds kStopPoll{50};

}  // namespace

Outcome read_bounded_file(const stdfs::path& path, const BoundedRead& bounds) {
    const auto started = Clock::now();
    const auto deadline = started + bounds.time_limit;
    auto stopping = [&] { return bounds.stopped && bounds.stopped(); };
    if (stopping()) return refused(ReadRefusal::stopped, "the station is stopping");

    auto reading = std::make_shared<Reading>();
    try {
        std::thread([reading, path, limit = bounds.limit, deadline,
                     time_limit = bounds.time_limit] {
            thread::set_current_name("morvenkast-stick");
            Outcome outcome = read_on_thread(path, limit, deadline, time_limit, *reading);
            std::lock_guard lock(reading->mutex);
            reading->outcome = std::move(outcome);
            reading->finished.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return refused(ReadRefusal::failed, e.what());
    }

    std::uint64_t answers_seen = 0;
    auto last_answer = started;
    std::unique_lock lock(reading->mutex);
    for (;;) {
        if (reading->finished.wait_for(lock, kStopPoll,
                                       [&] { return reading->outcome.has_value(); })) {
            return std::move(*reading->outcome);
        }
        const auto now = Clock::now();
        if (const auto answers = reading->answers.load(); answers != answers_seen) {
            answers_seen = answers;
            last_answer = now;
        }
        std::optional<Outcome> given_up;
        if (stopping()) {
            given_up = refused(ReadRefusal::stopped, "the station is stopping");
        } else if (now > deadline) {
            given_up = too_slow(bounds.time_limit);
        } else if (now - last_answer > bounds.answer_limit) {
            given_up = refused(ReadRefusal::no_answer, "the stick does not answer");
        }
        if (given_up) {
            reading->abandoned.store(true);
            return std::move(*given_up);
        }
    }
}

}  // namespace platform::fs
