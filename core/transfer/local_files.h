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

// The marks of an entry into or an exit from demo-data mode that has not finished yet: the
// next start puts the station back as it was before the entry.
inline constexpr std::string_view kDemoEnteringFile = "demo.entering";
inline constexpr std::string_view kDemoLeavingFile = "demo.leaving";

// The files in which demo-data mode keeps the station's records and settings of before it,
// the marks first: kept copies without a mark or a demo are never put back.
inline constexpr std::array<std::string_view, 11> kKeptDemoFiles = {
    kDemoEnteringFile,
    kDemoLeavingFile,
    "report_state_pre_demo.json",
    "records_pre_demo.db",
    "printer_config_pre_demo.json",
    "sequence_store_pre_demo.json",
    "scale_config_pre_demo.json",
    "numbering_config_pre_demo.json",
    "last_operator_pre_demo.json",
    "screen_products_pre_demo.json",
    "empty_settings_pre_demo.json"};

// Removes the four files in this order, then the kept demo files; a missing one is passed
// over. The first failure stops it: "failed to remove <path>: ...". Running it again completes
// the removal.
common::Status remove_local_data_files(const std::filesystem::path& data_dir);

}  // namespace transfer
