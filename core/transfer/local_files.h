#pragma once
// The station files that tie a data directory to one station: its identity, its demo-data
// mode and its report cursor. A station reset removes them (after the operational rows), so
// the station can take another identity. Settings, the database file, the outbox and the
// backups stay.

#include "core/common/result.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace transfer {

inline constexpr std::array<std::string_view, 4> kStationFiles = {
    "identity.json", "demo.flag", "identity_pre_demo.json", "report_state.json"};

// The files in which demo-data mode keeps the station's records of before it.
inline constexpr std::array<std::string_view, 2> kKeptDemoFiles = {"report_state_pre_demo.json",
                                                                   "records_pre_demo.db"};

// Removes the four files in this order, then the kept demo files; a missing one is passed
// over. The first failure stops it: "failed to remove <path>: ...". Running it again completes
// the removal.
common::Status remove_local_data_files(const std::filesystem::path& data_dir);

}  // namespace transfer
