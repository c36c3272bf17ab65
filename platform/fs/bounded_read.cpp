// read_bounded_file: a stick's file read by a child process (run_bounded_child) that the caller
// never waits for longer than its limits.

#include "platform/fs/fs.h"
#include "platform/fs/stick.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::fs {
namespace {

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
    // Non-blocking, so a named pipe opens at once (instead of waiting for a writer) and is
    // then refused by what it is.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) ::_exit(errno == ENOENT || errno == ENOTDIR ? kChildMissing : errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) ::_exit(errno);
    if (!S_ISREG(st.st_mode)) ::_exit(kChildNotRegular);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (::write(out, &size, sizeof size) != sizeof size) ::_exit(errno ? errno : EIO);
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
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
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

}  // namespace

Outcome read_bounded_file(const stdfs::path& path, const BoundedRead& bounds) {
    const std::string path_text = path.string();
    const char* const name = path_text.c_str();
    const std::uint64_t limit = bounds.limit;
    auto ended =
        run_bounded_child([name, limit](int out) -> int { read_in_child(name, limit, out); },
                          {bounds.time_limit, bounds.stopped, bounds.answer_limit});
    if (!ended) {
        switch (ended.error().why) {
            case GiveUp::stopped:
                return refused(ReadRefusal::stopped, std::move(ended.error().text));
            case GiveUp::no_answer:
                return refused(ReadRefusal::no_answer, std::move(ended.error().text));
            case GiveUp::too_slow: {
                const auto seconds =
                    std::chrono::duration_cast<std::chrono::seconds>(bounds.time_limit).count();
                return refused(ReadRefusal::too_slow,
                               "not read within " + std::to_string(seconds) + " s");
            }
            case GiveUp::failed:
                return refused(ReadRefusal::failed, std::move(ended.error().text));
        }
    }
    // The size comes first, then the file's bytes.
    std::string& answer = ended->answer;
    std::uint64_t size = 0;
    if (answer.size() >= sizeof size) std::memcpy(&size, answer.data(), sizeof size);
    switch (const int code = ended->code) {
        case 0:
            if (answer.size() < sizeof size) return refused(ReadRefusal::failed, errno_text(EIO));
            answer.erase(0, sizeof size);
            if (answer.size() > limit) return too_large(limit, size);
            return std::move(answer);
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

}  // namespace platform::fs
