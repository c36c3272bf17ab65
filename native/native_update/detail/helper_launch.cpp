#include "native/native_update/detail/helper_launch.h"

#include "core/common/text.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/install_access.h"
#include "native/native_update/updater.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"

namespace native_update::detail {

namespace fs = std::filesystem;

common::Result<StationProgram> station_program(const UpdateContext& context) {
    fs::path program = context.program;
    if (program.empty()) {
        auto current = platform::process::current_executable();
        if (!current) return common::fail("resolve current executable", current.error());
        program = *current;
    }
    if (!program.has_parent_path()) return common::fail("current executable has no parent");
    std::string name = program.filename().string();
    if (name.empty() || !common::is_valid_utf8(name)) {
        return common::fail("current executable name is invalid");
    }
    return StationProgram{program.parent_path(), std::move(name)};
}

common::Status station_folder_writable(const UpdateContext& context) {
    auto program = station_program(context);
    if (!program) return std::unexpected(program.error());
    return check_install_writable(program->install_root,
                                  [shared = context.shared] { return shared->stopping.load(); });
}

common::Status launch_helper(const fs::path& install_root, const fs::path& copy,
                             std::string_view mode, const fs::path& plan,
                             std::string_view start_context) {
    auto helper = maintenance_executable(install_root);
    if (!helper) return std::unexpected(helper.error());
    if (auto copied = platform::fs::copy_file_durable(*helper, copy); !copied) {
        return common::fail(copied.error().text);
    }
    platform::process::SpawnOptions options;
    options.args = {std::string(mode), "--plan", plan.string()};
    options.detached = true;
    options.env[std::string(kManualRollbackEnv)] = std::nullopt;
    options.env["MORVENKAST_UPDATE_HEALTH_FILE"] = std::nullopt;
    options.env["MORVENKAST_UPDATE_HEALTH_TOKEN"] = std::nullopt;
    auto child = platform::process::spawn(copy, options);
    if (!child) return common::fail(start_context, child.error());
    return common::ok();
}

}  // namespace native_update::detail
