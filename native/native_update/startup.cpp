/*
 * Sets up the update client's context, reads its state for the screen and writes the health
 * marker. startup_update_state makes the record that copies of the context share through a
 * pointer; updater_state copies its fields under the mutex and then adds what the disk says.
 * confirm_update_health works from its inputs alone and needs no context.
 */
#include "native/native_update/startup.h"

#include "core/update/version.h"
#include "native/native_update/file_helpers.h"

#include <fstream>
#include <system_error>

namespace native_update {

namespace fs = std::filesystem;

common::Result<UpdateContext> startup_update_state(const fs::path& data_dir,
                                                   bool manual_rollback_in_progress) {
    UpdateContext context;
    context.data_dir = data_dir;
    context.updates_dir = data_dir / "updates";
    context.manual_rollback_in_progress = manual_rollback_in_progress;
    // No lock is needed yet: the context has not been handed out, so no other thread can reach the
    // record.
    context.shared->state.current_version = std::string(update::program_version());
    std::error_code ec;
    fs::create_directories(context.updates_dir, ec);
    if (ec) return common::fail("create updater directory", ec.message());
    return context;
}

UpdaterSnapshot updater_state(const UpdateContext& context) {
    UpdaterSnapshot snapshot;
    {
        std::lock_guard lock(context.shared->state_mutex);
        const UpdaterState& s = context.shared->state;
        // Filled by position, so the order must follow UpdaterSnapshot; swapping two neighbouring
        // strings would still compile. The closing false is replaced once the lock is released.
        snapshot = {s.current_version, s.state,      s.available_version,
                    s.release_notes,   s.message,    s.staged_package,
                    s.last_check,      s.last_error, s.downloaded_bytes,
                    s.total_bytes,     false};
    }
    snapshot.rollback_available = rollback_available(context);
    return snapshot;
}

bool rollback_available(const UpdateContext& context) {
    if (context.manual_rollback_in_progress) return false;
    std::error_code ec;
    // With the error code passed in, a failed lookup answers false instead of throwing.
    return fs::is_regular_file(context.updates_dir / "last-transaction.json", ec);
}

common::Result<HealthOutcome> confirm_update_health(const HealthInputs& inputs) {
    std::optional<std::string> token = inputs.token_env;
    if (!token) {
        constexpr std::string_view kPrefix = "--update-health-token=";
        // The first matching argument wins. One with nothing after the equals sign gives an empty
        // token, which counts as given and fails the length check below when a marker path is set.
        for (const auto& arg : inputs.args) {
            if (arg.starts_with(kPrefix)) {
                token = arg.substr(kPrefix.size());
                break;
            }
        }
    }
    if (!inputs.marker_path || !token) return HealthOutcome::nothing_to_confirm;
    if (token->size() < 16 || token->size() > 128) {
        return common::fail("invalid update health token");
    }
    const fs::path marker(*inputs.marker_path);
    fs::path temporary = marker;
    // Swaps the last extension, so "start.ok" is written as "start.tmp" in the same folder.
    temporary.replace_extension("tmp");
    {
        // The block closes the file before it is published, and the flush brings out a write error
        // while the old marker is still in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return common::fail(std::generic_category().message(errno));
        out.write(token->data(), static_cast<std::streamsize>(token->size()));
        out.flush();
        if (!out) return common::fail(std::generic_category().message(errno));
    }
    if (auto published = atomic_publish(temporary, marker); !published) {
        return std::unexpected(published.error());
    }
    return HealthOutcome::written;
}

}  // namespace native_update
