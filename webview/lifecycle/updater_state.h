#pragma once
// UpdaterState, the shell-managed state of the web-view station's self-update: the station
// server's version as last reported, and the pending update (the release the last check found,
// with its package bytes once downloaded). Each sits behind its own mutex; the package bytes
// live only in memory until the install takes them.

#include "core/common/result.h"

#include <mutex>
#include <optional>
#include <string>

namespace lifecycle {

struct PendingUpdate {
    std::string version;
    std::optional<std::string> notes;
    std::string url;        // the package's address
    std::string signature;  // the minisign signature file's text, as the release feed gives it
    std::optional<std::string> package;  // the verified package bytes, once downloaded
};

class UpdaterState {
  public:
    std::optional<std::string> server_version() const;
    void set_server_version(std::optional<std::string> version);

    // Takes the pending update out, leaving the slot empty.
    std::optional<PendingUpdate> take_pending();
    // Puts `update` in the slot, replacing whatever is there.
    void put_pending(PendingUpdate update);
    std::optional<PendingUpdate> peek_pending() const;

    // Held by the check of an installer from a stick while it runs.
    std::mutex& offline_install_mutex() { return offline_install_mutex_; }

  private:
    mutable std::mutex server_version_mutex_;
    std::optional<std::string> server_version_;
    mutable std::mutex pending_mutex_;
    std::optional<PendingUpdate> pending_;
    std::mutex offline_install_mutex_;
};

// Empties the pending update (a check that found nothing newer).
void clear_pending_update(UpdaterState& state);

}  // namespace lifecycle
