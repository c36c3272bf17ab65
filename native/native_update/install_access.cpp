#include "native/native_update/install_access.h"

#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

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

}  // namespace

common::Status check_install_writable(const fs::path& install_root) {
    if (auto written = try_write(install_root); !written) return written;
    std::error_code ec;
    fs::recursive_directory_iterator it(install_root, ec), end;
    if (ec)
        return common::fail(std::string(kInstallNotWritable) + " " + install_root.string(),
                            ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const auto status = it->symlink_status(ec);
        if (ec) break;
        // A package holds paths of at most this many names; nothing deeper is replaced.
        if (it.depth() + 1 >= static_cast<int>(kMaxRelativePathComponents)) {
            it.disable_recursion_pending();
        }
        const int wanted = fs::is_directory(status) ? W_OK | X_OK : W_OK;
        if (!fs::is_directory(status) && !fs::is_regular_file(status)) continue;
        if (::access(it->path().c_str(), wanted) != 0) return refused(it->path(), errno);
    }
    if (ec)
        return common::fail(std::string(kInstallNotWritable) + " " + install_root.string(),
                            ec.message());
    return common::ok();
}

}  // namespace native_update
