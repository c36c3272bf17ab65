/*
 * Takes write access to one path away for the lifetime of an object, then checks the result by
 * really trying to write. The constructor saves the old mode, sets the immutable flag or clears
 * the write bits depending on the effective user, and lets the write attempt alone decide
 * `locked_`. The destructor undoes the steps.
 */
#include "tests/support/write_lock.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

namespace {

namespace fs = std::filesystem;

bool set_immutable(const fs::path& path, bool on, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("open: ") + std::strerror(errno);
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // One bit changes in the flags just read, so the file's other attributes survive the write
        // back.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Read errno before close(), which may overwrite it.
    if (!done) why = std::string("immutable flag: ") + std::strerror(errno);
    ::close(fd);
    return done;
}

// A real write: a new file in a folder, or the file itself opened for writing.
bool write_refused(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        const fs::path probe = path / ".write-lock-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

}  // namespace

WriteLock::WriteLock(fs::path path) : path_(std::move(path)) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        why_not_ = std::string("stat: ") + std::strerror(errno);
        return;
    }
    // Also keeps setuid, setgid and sticky for the destructor. For an ordinary user 0755 becomes
    // 0555 while locked.
    old_mode_ = st.st_mode & 07777;
    if (::geteuid() == 0) {
        immutable_ = set_immutable(path_, true, why_not_);
    } else {
        ::chmod(path_.c_str(), old_mode_ & ~0222u);
    }
    locked_ = write_refused(path_);
    if (!locked_ && why_not_.empty()) why_not_ = "a write to " + path_.string() + " still succeeds";
}

WriteLock::~WriteLock() {
    std::string ignored;
    // The flag must go first: an immutable file refuses chmod, even from root.
    if (immutable_) (void)set_immutable(path_, false, ignored);
    ::chmod(path_.c_str(), old_mode_);
}

}  // namespace support
