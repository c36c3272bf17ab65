#pragma once
// Shared by the network and update commands.

#include "core/persisted/state.h"

#include <optional>
#include <string>

namespace commands {

// The `station_uuid` text of the station identity; none when there is no identity or no such
// text.
std::optional<std::string> station_uuid(const persisted::PersistedState& state);

}  // namespace commands
