#pragma once
// The station's data files that an update copies aside before it touches the program files,
// and the copy itself. A backup folder holds each table file that existed, byte for byte,
// under its own name, and the "outbox" tree beside them; writing a backup again into the same
// folder leaves exactly the current state (copies of vanished files are deleted). The
// database files are copied as plain files without opening the database. The restore walks
// the same table in the same order.

#include "core/common/result.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace native_update {

namespace stdfs = std::filesystem;

inline constexpr std::array<std::string_view, 13> kDataFiles = {
    "client_data.db",      "client_data.db-wal",    "client_data.db-shm",
    "identity.json",       "report_state.json",     "printer-config.json",
    "scale-config.json",   "numbering-config.json", "sequence-store.json",
    "last-operator.json",  "native-last-print.json", "demo.flag",
    "identity_pre_demo.json"};
inline constexpr std::string_view kOutboxFolder = "outbox";

// Errors: the system's text alone; a failed backup leaves a partial backup folder.
common::Status backup_data(const stdfs::path& data_root, const stdfs::path& backup);

// Removes whatever is at `copy`, then copies `source` there when it is a folder.
common::Status mirror_dir(const stdfs::path& source, const stdfs::path& copy);

}  // namespace native_update
