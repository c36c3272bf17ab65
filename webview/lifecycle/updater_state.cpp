#include "webview/lifecycle/updater_state.h"

namespace lifecycle {

std::optional<std::string> UpdaterState::server_version() const {
    std::lock_guard lock(server_version_mutex_);
    return server_version_;
}

void UpdaterState::set_server_version(std::optional<std::string> version) {
    std::lock_guard lock(server_version_mutex_);
    server_version_ = std::move(version);
}

std::optional<PendingUpdate> UpdaterState::take_pending() {
    std::lock_guard lock(pending_mutex_);
    return std::exchange(pending_, std::nullopt);
}

void UpdaterState::put_pending(PendingUpdate update) {
    std::lock_guard lock(pending_mutex_);
    pending_ = std::move(update);
}

std::optional<PendingUpdate> UpdaterState::peek_pending() const {
    std::lock_guard lock(pending_mutex_);
    return pending_;
}

void clear_pending_update(UpdaterState& state) {
    (void)state.take_pending();
}

}  // namespace lifecycle
