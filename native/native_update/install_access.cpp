#include "native/native_update/install_access.h"

#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace native_update {

namespace {

namespace fs = std::filesystem;

common::Status refused(const fs::path& path, int error) {
    return common::fail(std::string(kInstallNotWritable) + " " + path.string(),
                        platform::fs::errno_text(error));
}

// A file created and removed again: the only answer that no permission rule can get wrong.
common::Status try_write(const fs::path& folder) {
    const fs::path probe = folder / (".morvenkast-write-check-" + std::to_string(::getpid()));
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return refused(folder, errno);
    ::close(fd);
    if (::unlink(probe.c_str()) != 0) return refused(probe, errno);
    return common::ok();
}

// Another station started from the same folder probes it too, and a station's own files come
// and go while it runs: an entry that is gone by the time it is looked at is nothing the helper
// would have to replace, so it refuses nothing.
bool vanished(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory;
}

common::Status not_walked(const fs::path& folder, const std::error_code& ec) {
    return common::fail(std::string(kInstallNotWritable) + " " + folder.string(), ec.message());
}

// `components`: how many names `folder` has below the install root.
common::Status check_folder(const fs::path& folder, std::size_t components) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return components > 0 && vanished(ec) ? common::ok() : not_walked(folder, ec);
    for (; it != end; it.increment(ec)) {
        const fs::path path = it->path();
        std::error_code looked;
        const auto status = it->symlink_status(looked);
        if (looked) {
            if (vanished(looked)) continue;
            return not_walked(folder, looked);
        }
        const bool folder_entry = fs::is_directory(status);
        if (!folder_entry && !fs::is_regular_file(status)) continue;
        if (::access(path.c_str(), folder_entry ? W_OK | X_OK : W_OK) != 0) {
            if (errno == ENOENT) continue;
            return refused(path, errno);
        }
        // A package holds paths of at most this many names; nothing deeper is replaced.
        if (folder_entry && components + 1 < kMaxRelativePathComponents) {
            if (auto checked = check_folder(path, components + 1); !checked) return checked;
        }
    }
    if (ec) return not_walked(folder, ec);
    return common::ok();
}

}  // namespace

common::Status check_install_writable(const fs::path& install_root) {
    if (auto written = try_write(install_root); !written) return written;
    return check_folder(install_root, 0);
}

}  // namespace native_update
