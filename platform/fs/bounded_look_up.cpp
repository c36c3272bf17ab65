// look_up_bounded: stat(2) of a stick's path done by a child process (run_bounded_child).

#include "platform/fs/stick.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform::fs {
namespace {

// The child's answer: one of these, or an errno value the system gave.
constexpr int kMissing = 200;
constexpr int kRegular = 201;
constexpr int kFolder = 202;
constexpr int kOther = 203;

int look_up_in_child(const char* path, int out) {
    struct stat st {};
    if (::stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kMissing : errno;
    // Told before the end, so the answer counts as the stick's even when the end is slow.
    const char done = 'a';
    (void)!::write(out, &done, 1);
    if (S_ISREG(st.st_mode)) return kRegular;
    if (S_ISDIR(st.st_mode)) return kFolder;
    return kOther;
}

}  // namespace

std::expected<FileKind, ChildRefusal> look_up_bounded(const stdfs::path& path,
                                                      const StickLimits& limits) {
    const std::string text = path.string();
    const char* const name = text.c_str();
    auto ended = run_bounded_child([name](int out) { return look_up_in_child(name, out); }, limits);
    if (!ended) return std::unexpected(std::move(ended.error()));
    switch (ended->code) {
        case kMissing:
            return FileKind::missing;
        case kRegular:
            return FileKind::regular;
        case kFolder:
            return FileKind::folder;
        case kOther:
            return FileKind::other;
        default:
            return std::unexpected(ChildRefusal{GiveUp::failed, errno_text(ended->code)});
    }
}

}  // namespace platform::fs
