#pragma once
// What the native station's update client needs at start-up: its "updates" folder, whether a
// restore point exists, and the health marker that tells the maintenance helper this start
// came up.

#include "core/common/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace native_update {

struct UpdateContext {
    std::filesystem::path data_dir;
    std::filesystem::path updates_dir;  // "<data dir>/updates"
    bool manual_rollback_in_progress = false;
};

// Creates the "updates" folder. Error: "create updater directory: <cause>".
// `manual_rollback_in_progress`: MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS exists (any value).
common::Result<UpdateContext> startup_update_state(const std::filesystem::path& data_dir,
                                                   bool manual_rollback_in_progress);

// A restore point is offered while "updates/last-transaction.json" is a regular file and this
// process was not started by a manual rollback. Worked out anew on every call.
bool rollback_available(const UpdateContext& context);

enum class HealthOutcome { written, nothing_to_confirm };

struct HealthInputs {
    std::optional<std::string> marker_path;  // MORVENKAST_UPDATE_HEALTH_FILE
    std::optional<std::string> token_env;    // MORVENKAST_UPDATE_HEALTH_TOKEN, when valid text
    std::vector<std::string> args;           // the command line, program path included
};

// Writes the health token to the marker (atomically, beside it "<marker stem>.tmp") when both a
// marker path and a token are given; the variable's token wins over "--update-health-token=".
// Errors: "invalid update health token" for a token outside 16..128 bytes; the cause of a
// failed temporary write; the publication's error.
common::Result<HealthOutcome> confirm_update_health(const HealthInputs& inputs);

}  // namespace native_update
