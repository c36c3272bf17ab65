/*
 * Writes, copies and reads whole files with POSIX calls and turns errno into the platform's error
 * values. An atomic write goes through a new name beside the target, a flush, a rename and a flush
 * of the folder, in that order, while a copy fills its destination in place. Descriptors opened
 * here are held by UniqueFd, so early returns close them too.
 */
#include "platform/fs/fs.h"

#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::fs {
namespace {

// 64 bits from the kernel's generator; the clock and an address stand in if it has none.
std::uint64_t random_part() {
    std::uint64_t value = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting while the kernel's generator is not
    // ready yet. A failure returns -1, which does not equal the size, so the fallback below is
    // used.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == sizeof value) return value;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(&value);
}

// Attempts at a fresh temporary name before a leftover of the same name is reported.
constexpr int kTempNameAttempts = 8;

// A single write may take fewer bytes than offered, so the rest is offered again. With 100,000
// bytes of which the first call takes 65,536, done becomes 65,536 and the next call offers 34,464.
// Empty input succeeds without a call.
platform::Status write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Interrupted before anything was written: done has not moved, so the same range is
            // offered again.
            if (errno == EINTR) continue;
            return platform::fail(errno_text(errno));
        }
        // Without this check a call that makes no progress would keep the loop running forever.
        if (n == 0) return platform::fail("write accepted zero bytes");
        done += static_cast<size_t>(n);
    }
    return platform::ok();
}

}  // namespace

// The text is copied into a string because a later strerror call may overwrite its buffer.
std::string errno_text(int err) {
    return std::strerror(err);
}

stdfs::path temp_path_for(const stdfs::path& target) {
    std::string name = target.filename().string();
    // A path that ends in a slash has an empty filename.
    if (name.empty()) name = "config.json";
    // Sixteen digits and the terminating null; %016llx pads with zeros, so the length is constant.
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(random_part()));
    // Staying in the target's folder keeps both names on one file system, which rename requires.
    return target.parent_path() /
           ("." + name + "." + std::to_string(::getpid()) + "." + random + ".tmp");
}

platform::Status sync_directory(const stdfs::path& dir) {
    // A bare name such as "a.json" has an empty parent path, which stands for the current folder.
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return platform::fail(errno_text(errno));
    if (::fsync(fd.get()) != 0) return platform::fail(errno_text(errno));
    return platform::ok();
}

platform::Status replace_file(const stdfs::path& source, const stdfs::path& target) {
    // Only names are handled here: the caller must have flushed the source's content before. An
    // error from the folder flush arrives after the rename has taken effect, so the target is
    // already the new file.
    if (::rename(source.c_str(), target.c_str()) != 0) return platform::fail(errno_text(errno));
    return sync_directory(target.parent_path());
}

platform::Status write_file_atomic(const stdfs::path& target, std::string_view bytes,
                                   bool executable) {
    stdfs::path parent = target.parent_path();
    // Refuses a bare "a.json"; "./a.json" passes, with "." as its parent.
    if (parent.empty()) return platform::fail(target.string() + " has no parent directory");
    std::error_code ec;
    stdfs::create_directories(parent, ec);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (ec) return platform::fail("failed to create " + parent.string(), ec.message());

    stdfs::path tmp;
    // The umask still cuts these bits: 0644 under a umask of 077 gives 0600. The mode of a
    // replaced file is not carried over.
    mode_t mode = executable ? 0755 : 0644;
    int opened = -1;
    // A process that died mid-write leaves its temporary behind; a name taken that way is
    // passed over for a fresh one rather than failing the save.
    for (int attempt = 0; attempt < kTempNameAttempts && opened < 0; ++attempt) {
        tmp = temp_path_for(target);
        // O_EXCL refuses a name that already exists, even as a symbolic link, so the bytes go only
        // into a file this call created.
        opened = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Another name helps only against EEXIST; a full disk or a missing permission would fail
        // again.
        if (opened < 0 && errno != EEXIST) break;
    }
    if (opened < 0) return platform::fail("failed to create " + tmp.string(), errno_text(errno));
    UniqueFd fd(opened);

    // The error is built before this runs, so close and unlink cannot change the errno it reports.
    auto failed = [&](platform::Error e) {
        fd.close();
        ::unlink(tmp.c_str());
        return std::unexpected(std::move(e));
    };
    if (auto w = write_all(fd.get(), bytes); !w) {
        return failed(platform::context("failed to flush " + tmp.string(), w.error()));
    }
    // The content must be on disk before the rename; otherwise a power failure could leave the
    // target's name on a file whose data never arrived.
    if (::fsync(fd.get()) != 0) {
        return failed(platform::context("failed to flush " + tmp.string(), {errno_text(errno)}));
    }
    // Once this succeeds the temporary name is gone, so the later folder error does not go through
    // failed().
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

// The source is opened and checked before the destination is truncated, so a missing source leaves
// an existing destination as it was. After that point a failure leaves the bytes copied so far.
std::expected<void, CopyError> copy_file_durable(const stdfs::path& source,
                                                 const stdfs::path& destination) {
    auto failed = [](CopyStep step, std::string text) {
        return std::unexpected(CopyError{step, std::move(text)});
    };
    if (destination.has_parent_path()) {
        std::error_code ec;
        stdfs::create_directories(destination.parent_path(), ec);
        if (ec) return failed(CopyStep::create_folder, ec.message());
    }
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failed(CopyStep::open_source, errno_text(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return failed(CopyStep::open_source, errno_text(errno));
    // Opening a folder read-only succeeds, so it has to be recognised here; no call failed, hence
    // the fixed EISDIR.
    if (S_ISDIR(st.st_mode)) return failed(CopyStep::copy, errno_text(EISDIR));
    UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0) return failed(CopyStep::create_destination, errno_text(errno));
    // The mode given to open is cut by the umask and ignored for an existing file, so the bits are
    // set explicitly. A set-user-id program with st_mode 0104755 gives 0755.
    if (::fchmod(out.get(), st.st_mode & 0777) != 0)
        return failed(CopyStep::create_destination, errno_text(errno));
    std::vector<char> buffer(std::size_t{1} << 16);
    while (true) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(CopyStep::copy, errno_text(errno));
        if (n == 0) break;
        if (auto w =
                write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            !w) {
            return failed(CopyStep::copy, w.error().text);
        }
    }
    if (::fsync(out.get()) != 0) return failed(CopyStep::flush, errno_text(errno));
    // Closed by hand because the destructor drops the result; UniqueFd then holds -1 and does not
    // close twice.
    if (out.close() != 0) return failed(CopyStep::flush, errno_text(errno));
    return {};
}

platform::Result<std::string> read_file(const stdfs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved at once, since building the path text could change errno. ENOTDIR counts as absent
        // too: a file stands where the path needs a folder.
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
        // Reading ends at end of file, not at a size asked beforehand; an empty file gives an
        // empty string, not an error.
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

platform::Result<stdfs::path> app_data_dir() {
    // A variable set to an empty value counts as unset. The folder is only named, not created.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return stdfs::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) {
        return stdfs::path(home) / ".local" / "share";
    }
    return platform::fail("neither XDG_DATA_HOME nor HOME is set");
}

platform::Status make_private_dir(const stdfs::path& dir) {
    std::error_code ec;
    // The parent of "/" is "/" itself. Missing parents get the default mode; only the last folder
    // is restricted.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        stdfs::create_directories(dir.parent_path(), ec);
        if (ec)
            return platform::fail("failed to create " + dir.parent_path().string(), ec.message());
    }
    // EEXIST may mean a folder or something else; the stat below decides.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return platform::fail("failed to create " + dir.string(), errno_text(errno));
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return platform::fail("failed to restrict " + dir.string(), errno_text(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        return platform::fail("failed to restrict " + dir.string(), errno_text(ENOTDIR));
    }
    // The umask may have taken the owner's own bits as well: the owner keeps all three.
    const mode_t wanted = (st.st_mode & 07700) | 0700;
    // Masking with 07777 leaves out the file type. A folder at 02755 gives a wanted mode of 02700
    // and is changed; one already at 0700 needs no chmod.
    if ((st.st_mode & 07777) != wanted && ::chmod(dir.c_str(), wanted) != 0) {
        return platform::fail("failed to restrict " + dir.string(), errno_text(errno));
    }
    return platform::ok();
}

}  // namespace platform::fs
