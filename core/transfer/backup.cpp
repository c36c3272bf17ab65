#include "core/transfer/backup.h"

#include "core/sqlite/connection.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace transfer {
namespace {

namespace stdfs = std::filesystem;
using platform::fs::errno_text;

bool id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

common::Result<std::vector<std::string>> string_array(const json::Json& v, const char* key) {
    auto it = v.find(key);
    if (it == v.end()) return common::fail(std::string("missing field `") + key + "`");
    if (!it->is_array()) return common::fail(std::string("`") + key + "` must be an array");
    std::vector<std::string> out;
    for (const auto& e : *it) {
        if (!e.is_string()) return common::fail(std::string("`") + key + "` must hold texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

common::Result<std::string> string_member(const json::Json& v, const char* key) {
    auto it = v.find(key);
    if (it == v.end()) return common::fail(std::string("missing field `") + key + "`");
    if (!it->is_string()) return common::fail(std::string("`") + key + "` must be a text");
    return it->get<std::string>();
}

common::Result<BackupMetadata> metadata_from_json(const json::Json& v) {
    if (!v.is_object()) return common::fail("backup metadata must be an object");
    BackupMetadata meta;
    for (auto [key, field] : {std::pair{"id", &meta.id}, std::pair{"version", &meta.version},
                              std::pair{"createdAt", &meta.createdAt}}) {
        auto s = string_member(v, key);
        if (!s) return std::unexpected(s.error());
        *field = std::move(*s);
    }
    auto files = string_array(v, "files");
    if (!files) return std::unexpected(files.error());
    auto dirs = string_array(v, "directories");
    if (!dirs) return std::unexpected(dirs.error());
    meta.files = std::move(*files);
    meta.directories = std::move(*dirs);
    return meta;
}

bool is_plain_folder(const stdfs::directory_entry& entry) {
    std::error_code ec;
    return !entry.is_symlink(ec) && entry.is_directory(ec);
}

}  // namespace

json::OrderedJson to_json(const BackupMetadata& meta) {
    json::OrderedJson j = json::OrderedJson::object();
    j["id"] = meta.id;
    j["version"] = meta.version;
    j["createdAt"] = meta.createdAt;
    j["files"] = meta.files;
    j["directories"] = meta.directories;
    return j;
}

std::string backup_identifier(std::string_view version, std::chrono::system_clock::time_point t) {
    std::string kept;
    for (char c : version) {
        if (kept.size() == 48) break;
        if (id_char(c)) kept.push_back(c);
    }
    return "v" + kept + "_" + std::to_string(unix_nanos(t));
}

common::Status validate_backup_id(std::string_view id) {
    if (id.empty() || id.size() > 160 || id == "." || id == ".." ||
        !std::all_of(id.begin(), id.end(), id_char)) {
        return common::fail("invalid backup id");
    }
    return common::ok();
}

common::Result<stdfs::path> backup_dir_for_id(const stdfs::path& data_dir, std::string_view id) {
    if (auto valid = validate_backup_id(id); !valid) return std::unexpected(valid.error());
    return data_dir / "backups" / std::string(id);
}

common::Result<BackupMetadata> read_backup_metadata(const stdfs::path& path) {
    auto text = platform::fs::read_file(path);
    if (!text) return common::fail("failed to read " + display_text(path), text.error());
    auto parsed = json::parse(*text);
    if (!parsed) return common::fail("failed to parse " + display_text(path), parsed.error());
    auto meta = metadata_from_json(*parsed);
    if (!meta) return common::fail("failed to parse " + display_text(path), meta.error());
    return meta;
}

common::Status write_backup_metadata(const stdfs::path& target, const BackupMetadata& meta) {
    return publish_json(target, to_json(meta));
}

common::Status publish_json(const stdfs::path& target, const json::OrderedJson& value) {
    std::string text;
    try {
        text = value.dump(2);
    } catch (const json::OrderedJson::exception& e) {
        return common::fail("failed to serialize " + display_text(target), e.what());
    }
    return platform::fs::write_file_atomic(target, text);
}

common::Error copy_failure(const platform::fs::CopyError& error, const stdfs::path& source,
                           const stdfs::path& destination) {
    switch (error.step) {
        case platform::fs::CopyStep::create_folder:
            return common::context("failed to create " + display_text(destination.parent_path()),
                                   {error.text});
        case platform::fs::CopyStep::open_source:
            return common::context("failed to open " + display_text(source), {error.text});
        case platform::fs::CopyStep::create_destination:
            return common::context("failed to create " + display_text(destination), {error.text});
        case platform::fs::CopyStep::copy:
            break;
        case platform::fs::CopyStep::flush:
            return common::context("failed to flush " + display_text(destination), {error.text});
    }
    return common::context("failed to copy " + display_text(source), {error.text});
}

common::Status copy_database(const stdfs::path& source, const stdfs::path& destination) {
    using sqlite::Connection;
    using sqlite::OpenMode;
    const std::string context = "failed to copy " + display_text(source);
    std::error_code ec;
    stdfs::remove(destination, ec);
    auto from = Connection::open(source, OpenMode::ReadOnly);
    if (!from) return common::fail(context, from.error());
    if (auto busy = from->set_busy_timeout(std::chrono::seconds(5)); !busy) {
        return common::fail(context, busy.error());
    }
    auto to = Connection::open(destination);
    if (!to) return common::fail(context, to.error());
    // One step copies every page under one read transaction of the source: a snapshot that
    // writers on other connections keep adding to without disturbing it.
    if (auto copied = sqlite::copy_database(*from, *to); !copied) {
        return common::fail(context, copied.error());
    }
    // The copy keeps the source's WAL mode; fold any log its own connection made back into
    // the file so the backup is that one file alone.
    if (auto cp = to->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !cp) {
        return common::fail(context, cp.error());
    }
    return common::ok();
}

common::Status copy_tree(const stdfs::path& source, const stdfs::path& destination,
                         const FileCopy& copy_file) {
    std::error_code ec;
    stdfs::create_directories(destination, ec);
    if (ec) return common::fail("failed to create " + display_text(destination), ec.message());
    stdfs::directory_iterator it(source, ec);
    if (ec) return common::fail("failed to read " + display_text(source), ec.message());
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) return common::fail("failed to read directory entry", ec.message());
        const auto& entry = *it;
        if (entry.is_symlink(ec)) continue;
        stdfs::path target = destination / entry.path().filename();
        if (entry.is_directory(ec)) {
            if (auto s = copy_tree(entry.path(), target, copy_file); !s) return s;
        } else if (entry.is_regular_file(ec)) {
            if (auto s = copy_file(entry.path(), target); !s) return s;
        }
    }
    if (ec) return common::fail("failed to read directory entry", ec.message());
    return common::ok();
}

common::Status copy_directory(const stdfs::path& source, const stdfs::path& destination) {
    return copy_tree(source, destination,
                     [](const stdfs::path& from, const stdfs::path& to) -> common::Status {
                         auto copied = platform::fs::copy_file_durable(from, to);
                         if (!copied)
                             return std::unexpected(copy_failure(copied.error(), from, to));
                         return common::ok();
                     });
}

common::Result<std::uint64_t> directory_size(const stdfs::path& folder) {
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec);
    if (ec) return common::fail("failed to read " + display_text(folder), ec.message());
    std::uint64_t total = 0;
    auto add = [&](std::uint64_t n) {
        total = n > std::numeric_limits<std::uint64_t>::max() - total
                    ? std::numeric_limits<std::uint64_t>::max()
                    : total + n;
    };
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) return common::fail("failed to read directory entry", ec.message());
        const auto& entry = *it;
        if (entry.is_symlink(ec)) continue;
        if (entry.is_directory(ec)) {
            auto sub = directory_size(entry.path());
            if (!sub) return sub;
            add(*sub);
        } else if (entry.is_regular_file(ec)) {
            auto size = entry.file_size(ec);
            if (ec) return common::fail("failed to read directory entry", ec.message());
            add(size);
        }
    }
    if (ec) return common::fail("failed to read directory entry", ec.message());
    return total;
}

common::Result<std::vector<BackupInfo>> list_backups(const stdfs::path& data_dir) {
    stdfs::path root = data_dir / "backups";
    std::error_code ec;
    if (!stdfs::is_directory(root, ec)) return std::vector<BackupInfo>{};
    std::vector<BackupInfo> found;
    stdfs::directory_iterator it(root, ec);
    if (ec) return common::fail("failed to read backup directory", ec.message());
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) return common::fail("failed to read backup directory", ec.message());
        if (!is_plain_folder(*it)) continue;
        stdfs::path meta_path = it->path() / kBackupMetaFile;
        if (!stdfs::is_regular_file(meta_path, ec)) continue;
        auto meta = read_backup_metadata(meta_path);
        if (!meta || !validate_backup_id(meta->id) || meta->id != it->path().filename().native()) {
            continue;
        }
        auto size = directory_size(it->path());
        if (!size) return std::unexpected(size.error());
        found.push_back(
            {meta->id, meta->version, meta->createdAt, display_text(it->path()), *size});
    }
    if (ec) return common::fail("failed to read backup directory", ec.message());
    std::stable_sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return a.createdAt > b.createdAt;
    });
    return found;
}

common::Status prune_backups(const stdfs::path& data_dir) {
    auto backups = list_backups(data_dir);
    if (!backups) return std::unexpected(backups.error());
    for (std::size_t i = kBackupsKept; i < backups->size(); ++i) {
        auto folder = backup_dir_for_id(data_dir, (*backups)[i].id);
        if (!folder) return std::unexpected(folder.error());
        std::error_code ec;
        stdfs::remove_all(*folder, ec);
        if (ec)
            return common::fail("failed to remove old backup " + display_text(*folder),
                                ec.message());
    }
    return common::ok();
}

common::Result<BackupInfo> create_backup(const stdfs::path& data_dir, std::string_view version,
                                         bool prune) {
    std::error_code ec;
    stdfs::create_directories(data_dir, ec);
    if (ec) return common::fail("failed to create data directory", ec.message());
    stdfs::path root = data_dir / "backups";
    stdfs::create_directories(root, ec);
    if (ec) return common::fail("failed to create backup directory", ec.message());

    auto now = std::chrono::system_clock::now();
    auto created = rfc3339_utc(now);
    if (!created) return common::fail("failed to format backup timestamp", "year out of range");
    BackupMetadata meta;
    meta.id = backup_identifier(version, now);
    meta.version = std::string(version);
    meta.createdAt = *created;

    stdfs::path staging = root / ("." + meta.id + ".tmp");
    if (stdfs::exists(stdfs::symlink_status(staging, ec))) {
        stdfs::remove_all(staging, ec);
        if (ec) return common::fail("failed to clear backup staging directory", ec.message());
    }
    stdfs::create_directory(staging, ec);
    if (ec) return common::fail("failed to create backup staging directory", ec.message());

    for (std::string_view name : kBackupFiles) {
        stdfs::path source = data_dir / name;
        if (!stdfs::is_regular_file(source, ec)) continue;
        if (name == "client_data.db") {
            auto copied = copy_database(source, staging / name);
            if (!copied) return std::unexpected(copied.error());
        } else if (auto copied = platform::fs::copy_file_durable(source, staging / name); !copied) {
            return std::unexpected(copy_failure(copied.error(), source, staging / name));
        }
        meta.files.emplace_back(name);
    }
    if (stdfs::is_directory(data_dir / kBackupFolder, ec)) {
        auto copied = copy_directory(data_dir / kBackupFolder, staging / kBackupFolder);
        if (!copied) return std::unexpected(copied.error());
        meta.directories.emplace_back(kBackupFolder);
    }
    if (auto s = write_backup_metadata(staging / kBackupMetaFile, meta); !s) {
        return std::unexpected(s.error());
    }

    stdfs::path final_dir = root / meta.id;
    if (::rename(staging.c_str(), final_dir.c_str()) != 0) {
        return common::fail("failed to publish backup " + display_text(final_dir),
                            errno_text(errno));
    }
    if (auto s = platform::fs::sync_directory(root); !s) {
        return common::fail("failed to publish backup " + display_text(final_dir), s.error());
    }
    if (prune) {
        if (auto pruned = prune_backups(data_dir); !pruned) return std::unexpected(pruned.error());
    }
    auto size = directory_size(final_dir);
    if (!size) return std::unexpected(size.error());
    return BackupInfo{meta.id, meta.version, meta.createdAt, display_text(final_dir), *size};
}

}  // namespace transfer
