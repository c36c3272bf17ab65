#pragma once
// The scale configuration a station starts with from "scale-config.json". A missing file gives
// the defaults (the simulator of a fresh station); a file that is there but cannot be used (cut
// short, empty, unreadable, of wrong types) gives no scale at all outside the demonstration,
// since the simulator's made-up weights would otherwise be recorded and labelled as weighed.

#include "core/json/strict.h"
#include "core/persisted/json_files.h"
#include "core/persisted/state.h"

#include <optional>
#include <string>

namespace station {

struct SavedScale {
    // None: the station has no scale until the operator saves its settings again.
    std::optional<json::Json> config;
    // Why the file cannot be used, when it cannot (also in the demonstration, which then runs
    // on the defaults).
    std::optional<persisted::SettingsFileProblem> problem;
};
SavedScale saved_scale_config(const persisted::PersistedState& state);

// "scale-config.json cannot be used, the station has no scale: <cause>".
std::string scale_file_unusable(const persisted::SettingsFileProblem& problem);

}  // namespace station
