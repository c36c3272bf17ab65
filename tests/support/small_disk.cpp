/*
 * Mounts a size-limited tmpfs and controls its free space by writing a filler file. A failed mount
 * is kept as text, and that text being empty is what made() reports, so the destructor unmounts
 * only what was mounted here.
 */
#include "tests/support/small_disk.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace support {

SmallDisk::SmallDisk(const std::filesystem::path& parent, std::uint64_t bytes)
    : path_(parent / "disk") {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = "cannot mount a small tmpfs for a full disk: " + std::string(strerror(errno));
    }
}

SmallDisk::~SmallDisk() {
    if (made()) ::umount2(path_.c_str(), MNT_DETACH);
}

std::uint64_t SmallDisk::free_bytes() const {
    struct statvfs stats {};
    if (::statvfs(path_.c_str(), &stats) != 0) return 0;
    return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

void SmallDisk::leave_free(std::uint64_t bytes) {
    // The old filler goes first, so the free space is measured without it and the same path serves
    // growing and shrinking.
    free_all();
    const std::uint64_t free = free_bytes();
    const std::uint64_t fill = free > bytes ? free - bytes : 0;
    const int fd = ::open((path_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    std::vector<char> block(65536, 'f');
    std::uint64_t written = 0;
    // Written rather than truncated: tmpfs gives blocks to a sparse file only when they are
    // written.
    while (bytes == 0 || written < fill) {
        // With 1048576 bytes free and 100000 to leave, the filler needs 948576: 14 blocks of
        // 65536, then a last step of 31072.
        std::size_t step = block.size();
        if (bytes != 0 && fill - written < step) step = static_cast<std::size_t>(fill - written);
        const ssize_t n = ::write(fd, block.data(), step);
        // For `bytes` 0 this is the only way out: writing goes on until the full disk refuses
        // more.
        if (n <= 0) break;
        written += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
}

void SmallDisk::free_all() {
    std::error_code ec;
    std::filesystem::remove(path_ / ".filler", ec);
}

}  // namespace support
