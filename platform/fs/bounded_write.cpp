// write_bounded_file: write_file_atomic done by a child process (run_bounded_child), so a stick
// whose create, write or flush never returns holds neither the caller nor the station's stop.

#include "platform/fs/stick.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform::fs {
namespace {

// Attempts at a fresh temporary name before a leftover of the same name is reported.
constexpr int kTempNames = 8;

// Flushed to the device in pieces of this size, each told to the caller: a slow stick then
// answers every piece within the answer limit, where one flush of the whole file could not.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// What the child tells, one record each: 'a' (a step done), 't' <index> (the temporary name
// taken), 'e' <step> <errno as 4 bytes> (the step that failed; the child then ends).
constexpr char kDone = 'a';
constexpr char kTempTaken = 't';
constexpr char kFailed = 'e';

struct Plan {
    const char* parent;
    const char* target;
    std::array<const char*, kTempNames> temps;
    std::string_view bytes;
    mode_t mode;
};

void tell(int out, const void* record, std::size_t size) {
    // A reader that went away ends nothing here: the work goes on to its end or its failure.
    while (::write(out, record, size) < 0 && errno == EINTR) {
    }
}

void tell_done(int out) {
    tell(out, &kDone, 1);
}

int tell_failed(int out, WriteStep step, int err) {
    char record[1 + 1 + sizeof(int)];
    record[0] = kFailed;
    record[1] = static_cast<char>(step);
    std::memcpy(record + 2, &err, sizeof err);
    tell(out, record, sizeof record);
    return 1;
}

// mkdir -p of the parent, on a copy of its own stack.
int make_parents(const Plan& plan, int out) {
    char path[PATH_MAX];
    const std::size_t length = std::strlen(plan.parent);
    if (length >= sizeof path) return tell_failed(out, WriteStep::create_folder, ENAMETOOLONG);
    std::memcpy(path, plan.parent, length + 1);
    for (std::size_t i = 1; i <= length; ++i) {
        if (path[i] != '/' && path[i] != '\0') continue;
        if (path[i - 1] == '/') continue;
        const char kept = path[i];
        path[i] = '\0';
        if (::mkdir(path, 0777) != 0 && errno != EEXIST) {
            return tell_failed(out, WriteStep::create_folder, errno);
        }
        path[i] = kept;
        tell_done(out);
    }
    struct stat st {};
    if (::stat(plan.parent, &st) != 0) return tell_failed(out, WriteStep::create_folder, errno);
    if (!S_ISDIR(st.st_mode)) return tell_failed(out, WriteStep::create_folder, ENOTDIR);
    return 0;
}

int write_in_child(const Plan& plan, int out) {
    if (const int made = make_parents(plan, out); made != 0) return made;
    int fd = -1;
    int taken = 0;
    for (; taken < kTempNames; ++taken) {
        fd = ::open(plan.temps[static_cast<std::size_t>(taken)],
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, plan.mode);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (taken == kTempNames) --taken;
    const char record[2] = {kTempTaken, static_cast<char>(taken)};
    tell(out, record, sizeof record);
    if (fd < 0) return tell_failed(out, WriteStep::create, errno);
    const char* temp = plan.temps[static_cast<std::size_t>(taken)];
    auto failed = [&](WriteStep step, int err) {
        ::close(fd);
        ::unlink(temp);
        return tell_failed(out, step, err);
    };
    std::size_t done = 0;
    while (done < plan.bytes.size()) {
        const std::size_t piece_end = std::min(plan.bytes.size(), done + kPiece);
        const std::size_t piece_start = done;
        while (done < piece_end) {
            const ssize_t n = ::write(fd, plan.bytes.data() + done, piece_end - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed(WriteStep::flush, errno);
            if (n == 0) return failed(WriteStep::flush, EIO);
            done += static_cast<std::size_t>(n);
        }
        // Where the file system cannot flush a range, the fsync below flushes it all.
        (void)::sync_file_range(
            fd, static_cast<off_t>(piece_start), static_cast<off_t>(piece_end - piece_start),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        tell_done(out);
    }
    if (::fsync(fd) != 0) return failed(WriteStep::flush, errno);
    tell_done(out);
    if (::rename(temp, plan.target) != 0) return failed(WriteStep::replace, errno);
    tell_done(out);
    ::close(fd);
    // The rename is what makes the new content visible; syncing the folder makes it durable.
    // A failure here leaves the new file in place, so it is reported but nothing is undone.
    const int folder = ::open(plan.parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return tell_failed(out, WriteStep::replace, errno);
    if (::fsync(folder) != 0) return tell_failed(out, WriteStep::replace, errno);
    ::close(folder);
    tell_done(out);
    return 0;
}

std::unexpected<BoundedWriteError> refused(WriteRefusal why, std::string text,
                                           WriteStep step = WriteStep::create_folder) {
    return std::unexpected(BoundedWriteError{why, std::move(text), step});
}

}  // namespace

std::expected<void, BoundedWriteError> write_bounded_file(const stdfs::path& target,
                                                          std::string_view bytes,
                                                          const StickLimits& limits,
                                                          bool executable) {
    const stdfs::path parent = target.parent_path();
    if (parent.empty()) {
        return refused(WriteRefusal::refused, target.string() + " has no parent directory");
    }
    // Every name the child may need is made here: the child allocates nothing.
    const std::string parent_text = parent.string();
    const std::string target_text = target.string();
    std::array<std::string, kTempNames> temp_texts;
    for (auto& temp : temp_texts) temp = temp_path_for(target).string();
    Plan plan{parent_text.c_str(),
              target_text.c_str(),
              {},
              bytes,
              static_cast<mode_t>(executable ? 0755 : 0644)};
    for (std::size_t i = 0; i < temp_texts.size(); ++i) plan.temps[i] = temp_texts[i].c_str();

    auto ended = run_bounded_child([&plan](int out) { return write_in_child(plan, out); }, limits);
    if (!ended) {
        const auto& refusal = ended.error();
        switch (refusal.why) {
            case GiveUp::too_slow: {
                const auto seconds =
                    std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
                return refused(WriteRefusal::too_slow,
                               "not written within " + std::to_string(seconds) + " s");
            }
            case GiveUp::no_answer:
                return refused(WriteRefusal::no_answer, refusal.text);
            case GiveUp::stopped:
                return refused(WriteRefusal::stopped, refusal.text);
            case GiveUp::failed:
                return refused(WriteRefusal::failed, refusal.text);
        }
    }
    if (ended->code == 0) return {};
    // The records, in the order told: steps done, the temporary name taken, the failed step.
    std::string_view told = ended->answer;
    std::size_t temp = 0;
    std::optional<WriteStep> step;
    int err = EIO;
    while (!told.empty() && !step) {
        const char record = told.front();
        if (record == kTempTaken && told.size() >= 2) {
            temp =
                std::min<std::size_t>(static_cast<unsigned char>(told[1]), temp_texts.size() - 1);
            told.remove_prefix(2);
        } else if (record == kFailed && told.size() >= 2 + sizeof err) {
            step = static_cast<WriteStep>(told[1]);
            std::memcpy(&err, told.data() + 2, sizeof err);
        } else {
            told.remove_prefix(1);
        }
    }
    if (!step) return refused(WriteRefusal::failed, errno_text(EIO));
    const std::string cause = errno_text(err);
    switch (*step) {
        case WriteStep::create_folder:
            return refused(WriteRefusal::refused, "failed to create " + parent_text + ": " + cause,
                           *step);
        case WriteStep::create:
            return refused(WriteRefusal::refused,
                           "failed to create " + temp_texts[temp] + ": " + cause, *step);
        case WriteStep::flush:
            return refused(WriteRefusal::refused,
                           "failed to flush " + temp_texts[temp] + ": " + cause, *step);
        case WriteStep::replace:
            return refused(WriteRefusal::refused,
                           "failed to replace " + target_text + " atomically: " + cause, *step);
    }
    return refused(WriteRefusal::failed, cause);
}

}  // namespace platform::fs
