/*
 * Combines the saved scale settings with the demonstration check: a read problem clears the
 * configuration unless demo mode is on, and the problem itself is kept either way for the caller
 * to report.
 */
#include "core/station/saved_scale.h"

#include "core/persisted/scale_config.h"
#include "core/transfer/demo.h"

namespace station {

SavedScale saved_scale_config(const persisted::PersistedState& state) {
    auto read = persisted::read_scale_config(state);
    SavedScale out{std::move(read.config), std::move(read.problem)};
    if (out.problem && !transfer::demo_mode_on(state)) out.config.reset();
    return out;
}

std::string scale_file_unusable(const persisted::SettingsFileProblem& problem) {
    return problem.file + " cannot be used, the station has no scale: " + problem.cause;
}

}  // namespace station
