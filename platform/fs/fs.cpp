#include "platform/fs/fs.h"

#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::fs {
namespace {

std::atomic<unsigned long long> g_temp_counter{0};

platform::Status write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return platform::fail(errno_text(errno));
        }
        if (n == 0) return platform::fail("write accepted zero bytes");
        done += static_cast<size_t>(n);
    }
    return platform::ok();
}

}  // namespace

std::string errno_text(int err) {
    return std::strerror(err);
}

stdfs::path temp_path_for(const stdfs::path& target) {
    std::string name = target.filename().string();
    if (name.empty()) name = "config.json";
    unsigned long long n = g_temp_counter.fetch_add(1);
    return target.parent_path() /
           ("." + name + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp");
}

platform::Status sync_directory(const stdfs::path& dir) {
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return platform::fail(errno_text(errno));
    if (::fsync(fd.get()) != 0) return platform::fail(errno_text(errno));
    return platform::ok();
}

platform::Status replace_file(const stdfs::path& source, const stdfs::path& target) {
    if (::rename(source.c_str(), target.c_str()) != 0) return platform::fail(errno_text(errno));
    return sync_directory(target.parent_path());
}

platform::Status write_file_atomic(const stdfs::path& target, std::string_view bytes,
                                   bool executable) {
    stdfs::path parent = target.parent_path();
    if (parent.empty()) return platform::fail(target.string() + " has no parent directory");
    std::error_code ec;
    stdfs::create_directories(parent, ec);
    if (ec) return platform::fail("failed to create " + parent.string(), ec.message());

    stdfs::path tmp = temp_path_for(target);
    mode_t mode = executable ? 0755 : 0644;
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) return platform::fail("failed to create " + tmp.string(), errno_text(errno));

    auto failed = [&](platform::Error e) {
        fd.close();
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    };
    if (auto w = write_all(fd.get(), bytes); !w) {
        return failed(platform::context("failed to flush " + tmp.string(), w.error()));
    }
    if (::fsync(fd.get()) != 0) {
        return failed(platform::context("failed to flush " + tmp.string(), {errno_text(errno)}));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return failed(platform::context("failed to replace " + target.string() + " atomically",
                                        {errno_text(errno)}));
    }
    fd.close();
    // The rename is what makes the new content visible; syncing the folder makes it durable.
    // A failure here leaves the new file in place, so it is reported but nothing is undone.
    if (auto s = sync_directory(parent); !s) {
        return platform::fail("failed to replace " + target.string() + " atomically", s.error());
    }
    return platform::ok();
}

platform::Result<std::string> read_file(const stdfs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return platform::fail("not found", path.string());
        return platform::fail(errno_text(err));
    }
    std::string out;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return platform::fail(errno_text(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

platform::Result<stdfs::path> app_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return stdfs::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) {
        return stdfs::path(home) / ".local" / "share";
    }
    return platform::fail("neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace platform::fs
