#pragma once
// "numbering-config.json": how units, boxes and pallets are numbered. One entry per kind
// ("unit", "box", "pallet"), each {"enabled": bool, "length": integer, "prefix": text}; the
// sequence numbers read "length" as their total length. Cached in PersistedState from the
// first load or save until the process ends.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <optional>
#include <string>
#include <string_view>

namespace persisted {

inline constexpr std::string_view kNumberingConfigFile = "numbering-config.json";

// Each kind: "enabled" false, "length" 3, "prefix" "".
json::Json default_numbering_config();

// The cached value, else the file overlaid (shallowly) on the defaults. Never fails.
json::Json load_numbering_config(const PersistedState& state);

// Checks the candidate ("numbering config must be a JSON object", "numbering config is
// missing <kind>", "<kind> must be a JSON object", "enabled must be a boolean", "length must
// be an integer", "prefix must be a string when present"), writes it unchanged and caches it.
common::Status save_numbering_config(const PersistedState& state, const json::Json& config);

// Puts numbering-config.json back to exactly `bytes` (std::nullopt: no file, so the defaults),
// with the cache following a successful write, whatever the bytes hold. For a caller that kept
// the file aside and now returns it unchanged.
common::Status restore_numbering_config_file(const PersistedState& state,
                                             const std::optional<std::string>& bytes);

}  // namespace persisted
