#include "native/native_update/data_backup.h"

#include "native/native_update/file_helpers.h"
#include "platform/fs/fs.h"

namespace native_update {

common::Status backup_data(const stdfs::path& data_root, const stdfs::path& backup) {
    std::error_code ec;
    stdfs::create_directories(backup, ec);
    if (ec) return common::fail(ec.message());
    for (std::string_view name : kDataFiles) {
        stdfs::path source = data_root / name;
        stdfs::path copy = backup / name;
        if (stdfs::exists(stdfs::symlink_status(source, ec))) {
            if (auto copied = platform::fs::copy_file_durable(source, copy); !copied) {
                return common::fail(copied.error().text);
            }
        } else if (stdfs::exists(stdfs::symlink_status(copy, ec))) {
            if (!stdfs::remove(copy, ec) && ec) return common::fail(ec.message());
        }
    }
    return mirror_dir(data_root / kOutboxFolder, backup / kOutboxFolder);
}

common::Status mirror_dir(const stdfs::path& source, const stdfs::path& copy) {
    std::error_code ec;
    if (stdfs::exists(stdfs::symlink_status(copy, ec))) {
        stdfs::remove_all(copy, ec);
        if (ec) return common::fail(ec.message());
    }
    if (stdfs::is_directory(source, ec)) return copy_dir(source, copy);
    return common::ok();
}

}  // namespace native_update
