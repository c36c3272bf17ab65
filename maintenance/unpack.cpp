/*
 * Turns package bytes into installed program files in phases that touch the install folder last:
 * check the metadata, extract into a new "unpacked" folder, save the files about to be replaced,
 * write the rollback record, publish. The normalized paths gathered while extracting drive the
 * later phases, and the record's entries follow that list index by index. An error before
 * publishing leaves the installed files as they were; an error while publishing starts a restore
 * of those already replaced.
 */
#include "maintenance/unpack.h"

#include "maintenance/restore.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/zip_reader.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace maintenance {
namespace {

namespace stdfs = std::filesystem;
using native_update::ApplyPlan;
using native_update::Rollback;

bool is_separator(char c) {
    // Archive names may use either separator, while a POSIX path treats a backslash as an ordinary
    // character, so both are recognized here.
    return c == '/' || c == '\\';
}

// Writes one entry as a new regular file (never through a link), flushed to the disk.
common::Status extract(const native_update::ZipArchive& archive, std::uint64_t index,
                       const stdfs::path& destination, bool executable) {
    std::error_code ec;
    stdfs::create_directories(destination.parent_path(), ec);
    if (ec) return common::fail(ec.message());
    stdfs::remove(destination, ec);  // a repeated name: the later entry's content wins
    // O_EXCL makes the open fail if anything exists at the name after the removal above. The mode
    // is further reduced by the process umask.
    int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    executable ? 0755 : 0644);
    if (fd < 0) return common::fail(platform::fs::errno_text(errno));
    auto written = archive.read(index, [&](std::string_view chunk) -> common::Status {
        while (!chunk.empty()) {
            ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return common::fail(platform::fs::errno_text(errno));
            // write() may take only part of a chunk: after 10 of 16 bytes the loop goes on with
            // the remaining 6.
            chunk.remove_prefix(static_cast<std::size_t>(n));
        }
        return common::ok();
    });
    // The first error is kept: a failed read or write skips the flush, and a close error counts
    // only when all went well before. The close itself runs in each case.
    if (written && ::fsync(fd) != 0) written = common::fail(platform::fs::errno_text(errno));
    if (::close(fd) != 0 && written) written = common::fail(platform::fs::errno_text(errno));
    return written;
}

bool same_path(std::string_view a, std::string_view b) {
    return native_update::split_path(a) == native_update::split_path(b);
}

}  // namespace

// Reduces a name to plain parts joined by '/'. "a/./b//c" gives "a/b/c" with 3 components;
// "a\..\b/" gives the directory "b" with 1; "../a", "/a" and "C:a" are refused.
common::Result<ArchivePath> normalize_archive_path(std::string_view name) {
    auto unsafe = [&] { return common::fail("unsafe ZIP path " + std::string(name)); };
    if (name.find('\0') != std::string_view::npos) return unsafe();
    if (!name.empty() && is_separator(name.front())) return unsafe();
    bool drive = name.size() >= 2 && name[1] == ':' &&
                 ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    if (drive) return unsafe();
    ArchivePath out;
    out.directory = !name.empty() && is_separator(name.back());
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // The bound includes size() so that the piece after the last separator is handled too. It may
    // be empty, as in "bin/", and is then skipped.
    while (i <= name.size()) {
        std::size_t start = i;
        while (i < name.size() && !is_separator(name[i])) ++i;
        std::string_view piece = name.substr(start, i - start);
        ++i;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // A ".." may cancel only a part of the same name. With none left it would climb out of
            // the destination folder.
            if (parts.empty()) return unsafe();
            parts.pop_back();
            continue;
        }
        parts.push_back(piece);
    }
    // "" and "." name no file and are refused, but "./" passes as a directory with an empty path
    // and no components.
    if (parts.empty() && !out.directory) return unsafe();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out.path += '/';
        out.path += parts[k];
    }
    out.components = parts.size();
    return out;
}

common::Result<Rollback> unpack_and_replace(const ApplyPlan& plan, std::string_view package_bytes) {
    // A package that does not fit the planned version is refused before the transaction folder is
    // changed.
    if (auto meta = native_update::read_package_metadata_bytes(package_bytes, plan.package_version);
        !meta) {
        return std::unexpected(meta.error());
    }
    const stdfs::path unpacked = plan.transaction_root / "unpacked";
    std::error_code ec;
    // Leftovers of an earlier run must go, or their files would mix with this package.
    // symlink_status also sees a link whose target is missing.
    if (stdfs::exists(stdfs::symlink_status(unpacked, ec))) {
        stdfs::remove_all(unpacked, ec);
        if (ec) return common::fail(ec.message());
    }
    stdfs::create_directories(unpacked, ec);
    if (ec) return common::fail(ec.message());

    std::vector<std::string> files;
    {
        auto archive = native_update::ZipArchive::open_buffer(package_bytes);
        if (!archive) return common::fail("open ZIP", archive.error());
        std::uint64_t count = archive->entry_count();
        if (count < 1 || count > kMaxArchiveEntries) {
            return common::fail("invalid archive entry count");
        }
        std::uint64_t total = 0;
        for (std::uint64_t index = 0; index < count; ++index) {
            auto info = archive->entry(index);
            if (!info) return std::unexpected(info.error());
            auto path = normalize_archive_path(info->name);
            if (!path) return std::unexpected(path.error());
            // The metadata entry describes the package and is not installed, so it enters neither
            // the file list nor the size total.
            if (path->path == native_update::kMetadataEntryName) continue;
            stdfs::path destination = native_update::join_relative(unpacked, path->path);
            if (path->directory) {
                stdfs::create_directories(destination, ec);
                if (ec) return common::fail(ec.message());
                continue;
            }
            // The entry's stated size is added before extraction, so an entry that passes the
            // limit is refused before its content is written.
            total += info->size;
            if (total > kMaxUnpackedBytes ||
                path->components > native_update::kMaxRelativePathComponents) {
                return common::fail("unpacked archive exceeds limits");
            }
            // The launcher gets execute permission even when the archive does not mark it, since
            // the station is started from this file.
            bool executable = info->executable || same_path(path->path, plan.launch_executable);
            if (auto written = extract(*archive, index, destination, executable); !written) {
                return std::unexpected(written.error());
            }
            files.push_back(path->path);
        }
    }
    bool has_launcher = false;
    for (const auto& file : files)
        has_launcher = has_launcher || same_path(file, plan.launch_executable);
    // Checked while the install folder is still untouched.
    if (!has_launcher) return common::fail("package does not contain launch executable");

    const stdfs::path saved = plan.transaction_root / "binary-backup";
    stdfs::create_directories(saved, ec);
    if (ec) return common::fail(ec.message());
    Rollback record{1, plan.package_version, plan.transaction_root, {}};
    // All files are saved before the first is published. A name listed twice therefore gets two
    // entries that both describe the old file, not the new one.
    for (const auto& file : files) {
        auto entry = save_current_file(plan.install_root, file, saved);
        if (!entry) return std::unexpected(entry.error());
        record.entries.push_back(std::move(*entry));
    }
    // Written before the first replacement, so the way back is on disk even if the run is cut
    // short while publishing.
    if (auto written =
            native_update::write_rollback_record(plan.transaction_root / "rollback.json", record);
        !written) {
        return std::unexpected(written.error());
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto published = native_update::atomic_publish(
            native_update::join_relative(unpacked, files[i]),
            native_update::join_relative(plan.install_root, files[i]));
        if (!published) {
            // Only the files already replaced go back: putting back the one that could not be
            // written fails the same way and would stop the restore before the earlier ones.
            // The publish error is returned.
            Rollback replaced = record;
            // Entries and files share their indexes. If the third of five files fails, i is 2:
            // entries 0 and 1 are kept and restored, and files 2 to 4 are left out.
            replaced.entries.resize(i);
            (void)restore_binaries(plan.install_root, replaced);
            return std::unexpected(published.error());
        }
    }
    return record;
}

}  // namespace maintenance
