#pragma once
// The native station's update client: its "updates" folder, the state record that every
// update operation reads and changes, whether a restore point exists, and the health marker
// that tells the maintenance helper this start came up. A copy of the client shares its state
// record (each worker gets its own copy); the record sits behind one mutex that is held only
// while fields are read or written, never during network, file or process work.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace native_update {

// The record the update screen follows. `manifest` is what the last successful check or
// offline check accepted; download and install take their package data from it.
struct UpdaterState {
    std::optional<NativeUpdateManifest> manifest;
    std::string current_version;
    std::string state = "idle";
    std::string available_version;
    std::string release_notes;
    std::string message = "Готово к проверке обновлений";
    std::string staged_package;
    std::string last_check;
    std::string last_error;
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
};

// What the UI gets: the record without the manifest, plus whether a restore can be offered.
struct UpdaterSnapshot {
    std::string current_version;
    std::string state;
    std::string available_version;
    std::string release_notes;
    std::string message;
    std::string staged_package;
    std::string last_check;
    std::string last_error;
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool rollback_available = false;
};

struct UpdaterShared {
    std::mutex state_mutex;
    UpdaterState state;
    // Set when the station is to end: a check reading from a stick gives up at its next read.
    std::atomic<bool> stopping{false};
};

struct UpdateContext {
    std::filesystem::path data_dir;
    std::filesystem::path updates_dir;  // "<data dir>/updates"
    bool manual_rollback_in_progress = false;
    // The station program whose folder an install replaces; the running program when empty.
    std::filesystem::path program;
    std::shared_ptr<UpdaterShared> shared = std::make_shared<UpdaterShared>();
};

// Creates the "updates" folder and a fresh state ("idle"). Error: "create updater directory:
// <cause>". `manual_rollback_in_progress`: MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS exists (any
// value).
common::Result<UpdateContext> startup_update_state(const std::filesystem::path& data_dir,
                                                   bool manual_rollback_in_progress);

// A restore point is offered while "updates/last-transaction.json" is a regular file and this
// process was not started by a manual rollback. Worked out anew on every call.
bool rollback_available(const UpdateContext& context);

// A copy of the shared record with rollback_available worked out after the lock is released.
UpdaterSnapshot updater_state(const UpdateContext& context);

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
