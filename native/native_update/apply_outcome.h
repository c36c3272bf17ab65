#pragma once
// What the station learns at its start about the last update the helper ran: a run that failed
// and left the previous version in place (the helper's status file "status.json" in its
// transaction folder says how far it got and why), and a confirmed update whose programs are
// not of the version the package was offered as. Both are told once, by the station's screen.

#include "native/native_update/startup.h"

#include <filesystem>
#include <optional>
#include <string>

namespace native_update {

struct FailedUpdate {
    std::string version;  // the version that was not installed
    std::string state;    // the helper's last state: "apply-failed", "rolled-back", ...
    std::string cause;    // the helper's technical cause; its message when it gave none
};

// The newest transaction whose helper ended in a failure that no start has told yet; every
// such transaction is marked told ("failure-told" beside its status file), so the next start
// says nothing again.
std::optional<FailedUpdate> take_failed_update(const std::filesystem::path& data_dir);

// The version an update to this very start was offered as (the apply plan beside the health
// marker), when this program's own version differs from it.
std::optional<std::string> mismatched_update_version(const HealthInputs& inputs,
                                                     std::string_view running_version);

}  // namespace native_update
