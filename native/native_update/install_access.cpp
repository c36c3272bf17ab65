#include "native/native_update/install_access.h"

#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"
#include "platform/fs/stick.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace native_update {

namespace {

namespace fs = std::filesystem;

// The whole check may take this long on a slow file system; it tells every folder it walks.
constexpr std::chrono::milliseconds kCheckTimeLimit{60'000};

// What the child tells: 'a' for each folder walked and each batch of its entries, then, when
// something cannot be written, 'r', the errno value (4 bytes) and the path, and it ends.
constexpr char kWalked = 'a';
constexpr char kRefused = 'r';

// The child's walk: system calls only, on buffers of its own stack (see run_bounded_child).
struct Walk {
    char path[PATH_MAX];
    std::size_t length = 0;
    int out = -1;
};

void tell(int out, const void* bytes, std::size_t size) {
    while (::write(out, bytes, size) < 0 && errno == EINTR) {
    }
}

// The first folder or file that cannot be written (the folder whose listing failed, for an
// entry that could not be looked at).
int refuse(const Walk& walk, std::size_t length, int error) {
    char head[1 + sizeof(int)];
    head[0] = kRefused;
    std::memcpy(head + 1, &error, sizeof error);
    tell(walk.out, head, sizeof head);
    tell(walk.out, walk.path, length);
    return 1;
}

// A file created and removed again: the only answer that no permission rule can get wrong.
int try_write(Walk& walk, const char* probe) {
    const int fd = ::open(probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return refuse(walk, walk.length, errno);
    ::close(fd);
    if (::unlink(probe) != 0) {
        const int error = errno;
        const std::size_t length = std::strlen(probe);
        if (length >= sizeof walk.path) return refuse(walk, walk.length, error);
        std::memcpy(walk.path, probe, length + 1);
        return refuse(walk, length, error);
    }
    tell(walk.out, &kWalked, 1);
    return 0;
}

bool is_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Another station started from the same folder probes it too, and a station's own files come
// and go while it runs: an entry that is gone by the time it is looked at is nothing the helper
// would have to replace, so it refuses nothing. `components`: how many names walk.path has
// below the install root.
int check_folder(Walk& walk, std::size_t components) {
    const std::size_t folder_length = walk.length;
    const int fd = ::open(walk.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (components > 0 && errno == ENOENT) return 0;
        return refuse(walk, folder_length, errno);
    }
    tell(walk.out, &kWalked, 1);
    alignas(8) char entries[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            // A folder removed while it is listed lists nothing more.
            if (components > 0 && error == ENOENT) return 0;
            return refuse(walk, folder_length, error);
        }
        if (got == 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (is_dot(name)) continue;
            const std::size_t name_length = std::strlen(name);
            if (folder_length + 1 + name_length >= sizeof walk.path) {
                ::close(fd);
                return refuse(walk, folder_length, ENAMETOOLONG);
            }
            walk.path[folder_length] = '/';
            std::memcpy(walk.path + folder_length + 1, name, name_length + 1);
            walk.length = folder_length + 1 + name_length;
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                const int error = errno;
                walk.path[folder_length] = '\0';
                walk.length = folder_length;
                if (error == ENOENT) continue;
                ::close(fd);
                return refuse(walk, folder_length, error);
            }
            const bool folder_entry = S_ISDIR(st.st_mode);
            if (folder_entry || S_ISREG(st.st_mode)) {
                if (::access(walk.path, folder_entry ? W_OK | X_OK : W_OK) != 0) {
                    if (errno != ENOENT) {
                        const int error = errno;
                        ::close(fd);
                        return refuse(walk, walk.length, error);
                    }
                } else if (folder_entry && components + 1 < kMaxRelativePathComponents) {
                    // A package holds paths of at most this many names; nothing deeper is
                    // replaced.
                    if (const int refused = check_folder(walk, components + 1); refused != 0) {
                        ::close(fd);
                        return refused;
                    }
                }
            }
            walk.path[folder_length] = '\0';
            walk.length = folder_length;
        }
        tell(walk.out, &kWalked, 1);
    }
    ::close(fd);
    return 0;
}

}  // namespace

common::Status check_install_writable(const fs::path& install_root,
                                      const std::function<bool()>& stopping) {
    const std::string root = install_root.string();
    if (root.size() >= PATH_MAX) {
        return common::fail(std::string(kInstallNotWritable) + " " + root,
                            platform::fs::errno_text(ENAMETOOLONG));
    }
    const std::string probe =
        (install_root / (".morvenkast-write-check-" + std::to_string(::getpid()))).string();
    // The folder may sit on a file system that stops answering (a stick, a network share):
    // walked by a process of its own, the check holds neither its caller nor the stop.
    auto walked = platform::fs::run_bounded_child(
        [&root, &probe](int out) {
            Walk walk;
            walk.out = out;
            std::memcpy(walk.path, root.c_str(), root.size() + 1);
            walk.length = root.size();
            if (const int refused = try_write(walk, probe.c_str()); refused != 0) return refused;
            return check_folder(walk, 0);
        },
        {kCheckTimeLimit, stopping});
    if (!walked) {
        if (walked.error().why == platform::fs::GiveUp::no_answer) {
            return common::fail(std::string(kInstallNotAnswering) + " " + root);
        }
        return common::fail("check install folder " + root, walked.error().text);
    }
    if (walked->code == 0) return common::ok();
    const std::string& told = walked->answer;
    const auto record = told.find(kRefused);
    if (record == std::string::npos || told.size() < record + 1 + sizeof(int)) {
        return common::fail(std::string(kInstallNotWritable) + " " + root,
                            platform::fs::errno_text(EIO));
    }
    int error = 0;
    std::memcpy(&error, told.data() + record + 1, sizeof error);
    const std::string path = told.substr(record + 1 + sizeof error);
    return common::fail(std::string(kInstallNotWritable) + " " + path,
                        platform::fs::errno_text(error));
}

}  // namespace native_update
