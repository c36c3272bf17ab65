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

// Removes the four files in this order; a missing one is passed over. The first failure
// stops it: "failed to remove <path>: ...". Running it again completes the removal.
common::Status remove_local_data_files(const std::filesystem::path& data_dir);

}  // namespace transfer
