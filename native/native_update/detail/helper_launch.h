#pragma once
// What the installation and the rollback request share: the running station program, and the
// start of a private copy of the maintenance helper.

#include "core/common/result.h"
#include "native/native_update/startup.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace native_update::detail {

struct StationProgram {
    std::filesystem::path install_root;
    std::string file_name;
};

// The program the context names, else the running one. Errors: "resolve current executable:
// <cause>", "current executable has no parent", "current executable name is invalid".
common::Result<StationProgram> station_program(const UpdateContext& context);

// The folder of the program the context names can take the update's files
// (check_install_writable), asked before anything is staged or handed over.
common::Status station_folder_writable(const UpdateContext& context);

// Copies the helper found beside `install_root` (or named by MORVENKAST_MAINTENANCE_EXECUTABLE)
// to `copy`, execute bits kept, and starts the copy detached with "<mode> --plan <plan>".
// The helper inherits the station's environment except the variables that only describe how
// this station was started (health marker, token, manual rollback), which would otherwise
// reach the station the helper starts next. Errors: the helper lookup's text, the copy's
// system text, "<start_context>: <cause>".
common::Status launch_helper(const std::filesystem::path& install_root,
                             const std::filesystem::path& copy, std::string_view mode,
                             const std::filesystem::path& plan, std::string_view start_context);

}  // namespace native_update::detail
