#pragma once
// "scale-config.json": the scale connection settings as a JSON object ("type", "protocolId",
// "path", "host", "baudRate", "port", "pollingInterval", "stabilityCount"). Only shallow type
// checks here; the scale worker checks ranges when it starts. No cache: every load reads the
// file.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/json_files.h"
#include "core/persisted/state.h"

#include <optional>
#include <string_view>

namespace persisted {

inline constexpr std::string_view kScaleConfigFile = "scale-config.json";

// "type" and "protocolId" "simulator", "pollingInterval" 250, "stabilityCount" 4.
json::Json default_scale_config();

// The file overlaid on the defaults. Never fails; a file that cannot be read or parsed is
// logged as a warning.
json::Json load_scale_config(const PersistedState& state);

// The same configuration and, when the file cannot be used as it stands, the reader's error or
// the first failure of validate_scale_config on it; a stored object that names no "type" of
// its own cannot be used either ("type must be a string"), whatever the defaults would give.
// Warns nothing, since the caller tells the operator; never changes the file.
struct ScaleConfigRead {
    json::Json config;
    std::optional<SettingsFileProblem> problem;
};
ScaleConfigRead read_scale_config(const PersistedState& state);

// The checks of a candidate ("scale config must be a JSON object", "type must be a string",
// "type has unsupported value <v>", "protocolId must be a string", "<key> must be a string
// when present" for path and host, "<key> must be an integer when present" for baudRate,
// port, pollingInterval, stabilityCount), first failure wins.
common::Status validate_scale_config(const json::Json& config);
// validate_scale_config, then writes the candidate unchanged.
common::Status save_scale_config(const PersistedState& state, const json::Json& config);

}  // namespace persisted
