#include "core/transfer/rollback.h"

#include "core/transfer/backup.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <functional>
#include <system_error>

namespace transfer {
namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kReportCursorFile = "report_state.json";

bool accepted_name(std::string_view name) {
    return name == kBackupFolder ||
           std::find(kBackupFiles.begin(), kBackupFiles.end(), name) != kBackupFiles.end();
}

common::Result<PendingRollback> parse_marker(const stdfs::path& path) {
    auto text = platform::fs::read_file(path);
    if (!text) return common::fail("failed to read " + display_text(path), text.error());
    auto parsed = json::parse(*text);
    if (!parsed) return common::fail("failed to parse " + display_text(path), parsed.error());
    PendingRollback marker;
    for (auto [key, field] :
         {std::pair{"backupId", &marker.backupId}, std::pair{"requestedAt", &marker.requestedAt}}) {
        auto it = parsed->is_object() ? parsed->find(key) : parsed->end();
        if (!parsed->is_object() || it == parsed->end() || !it->is_string()) {
            return common::fail("failed to parse " + display_text(path),
                                std::string("missing text field `") + key + "`");
        }
        *field = it->get<std::string>();
    }
    return marker;
}

// Old log files of the database about to be replaced; SQLite would replay them into it.
common::Status remove_database_companions(const stdfs::path& db) {
    for (const char* suffix : {"-wal", "-shm"}) {
        stdfs::path companion = db;
        companion += suffix;
        std::error_code ec;
        stdfs::remove(companion, ec);
        if (ec) return common::fail("failed to remove " + display_text(companion), ec.message());
    }
    return common::ok();
}

}  // namespace

common::Status request_rollback(const stdfs::path& data_dir, std::string_view backup_id) {
    auto folder = backup_dir_for_id(data_dir, backup_id);
    if (!folder) return std::unexpected(folder.error());
    std::error_code ec;
    if (!stdfs::is_regular_file(*folder / kBackupMetaFile, ec)) {
        return common::fail("Backup not found: " + std::string(backup_id));
    }
    auto now = std::chrono::system_clock::now();
    json::OrderedJson marker = json::OrderedJson::object();
    marker["backupId"] = std::string(backup_id);
    marker["requestedAt"] = rfc3339_utc(now).value_or(std::to_string(unix_nanos(now)));
    if (auto s = publish_json(data_dir / kPendingRollbackFile, marker); !s) {
        return std::unexpected(s.error());
    }
    return common::ok();
}

namespace {

// Copies `source` next to `destination`, runs `before_publish` and renames the copy over the
// destination. A failure before the rename leaves the destination as it was.
common::Status restore_file_with(const stdfs::path& source, const stdfs::path& destination,
                                 const std::function<common::Status()>& before_publish) {
    stdfs::path temp = platform::fs::temp_path_for(destination);
    if (auto copied = platform::fs::copy_file_durable(source, temp); !copied) {
        std::error_code ec;
        stdfs::remove(temp, ec);
        return std::unexpected(copy_failure(copied.error(), source, temp));
    }
    if (before_publish) {
        if (auto s = before_publish(); !s) {
            std::error_code ec;
            stdfs::remove(temp, ec);
            return s;
        }
    }
    if (auto replaced = platform::fs::replace_file(temp, destination); !replaced) {
        std::error_code ec;
        stdfs::remove(temp, ec);
        return common::fail("failed to publish restored file " + display_text(destination),
                            replaced.error());
    }
    return common::ok();
}

}  // namespace

common::Status restore_file(const stdfs::path& source, const stdfs::path& destination) {
    return restore_file_with(source, destination, {});
}

common::Status restore_directory(const stdfs::path& source, const stdfs::path& destination) {
    return copy_tree(source, destination, restore_file);
}

common::Result<std::optional<std::string>> apply_pending_rollback(const stdfs::path& data_dir) {
    stdfs::path marker_path = data_dir / kPendingRollbackFile;
    std::error_code ec;
    if (!stdfs::is_regular_file(marker_path, ec)) return std::optional<std::string>{};
    auto marker = parse_marker(marker_path);
    if (!marker) return std::unexpected(marker.error());
    auto folder = backup_dir_for_id(data_dir, marker->backupId);
    if (!folder) return std::unexpected(folder.error());
    auto meta = read_backup_metadata(*folder / kBackupMetaFile);
    if (!meta) return std::unexpected(meta.error());
    if (meta->id != marker->backupId) return common::fail("backup metadata identity mismatch");

    for (const std::string& name : meta->files) {
        if (!accepted_name(name)) return common::fail("backup contains unsupported path: " + name);
        stdfs::path source = *folder / name;
        if (!stdfs::is_regular_file(source, ec)) continue;
        // The live cursor says what the server already holds, which is never less than what
        // it held when the backup was taken; going back to the older one would report the
        // packs in between again under ids that new packs are about to take.
        if (name == kReportCursorFile && stdfs::exists(data_dir / name, ec)) continue;
        // The live database's log files go only once the backup's copy stands next to it:
        // until then they hold committed transactions of the database that stays if the
        // copy fails.
        std::function<common::Status()> before_publish;
        if (name == "client_data.db") {
            before_publish = [&] { return remove_database_companions(data_dir / name); };
        }
        if (auto s = restore_file_with(source, data_dir / name, before_publish); !s) {
            return std::unexpected(s.error());
        }
    }
    for (const std::string& name : meta->directories) {
        if (!accepted_name(name)) return common::fail("backup contains unsupported path: " + name);
        stdfs::path source = *folder / name;
        if (!stdfs::is_directory(source, ec)) continue;
        if (auto s = restore_directory(source, data_dir / name); !s)
            return std::unexpected(s.error());
    }
    stdfs::remove(marker_path, ec);
    if (ec) return common::fail("failed to clear pending rollback marker", ec.message());
    return std::optional<std::string>(marker->backupId);
}

}  // namespace transfer
