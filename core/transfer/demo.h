#pragma once
// Demo-data mode: a station tried without a station server. Entering it imports a small
// catalogue (one operator, two containers, one barcode and one label template, three
// products) under the placeholder station "demo-0000-0000-0000-000000000001"; leaving it
// imports the station's real identity again, with empty master data.
//
// Files of the data directory: "demo.flag" ("1"; the mode is on while it exists) and
// "identity_pre_demo.json" (the identity the station had when the mode began, kept until it
// has been restored). Both imports go through the synchronisation import with its identity
// lock waived: they replace the station's identity on purpose, and only these two calls can
// ask for that.
//
// Runs on the calling command's thread.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <cstdint>
#include <string_view>

namespace transfer {

// The data directory's file whose presence is demo-data mode.
inline constexpr std::string_view kDemoFlagFile = "demo.flag";

// Whether demo-data mode is on; a flag that cannot be looked at counts as off.
bool demo_mode_on(const persisted::PersistedState& state);

// The demo document the seed imports (meta.generated_at = `generated_at`).
json::Json demo_document(std::string_view client_version, std::string_view generated_at);

// How many catalogue rows the demo brought.
struct DemoSeeded {
    std::uint64_t imported_rows = 0;
};

// Errors: "failed to serialize identity backup: ...", the file writer's texts, the import's
// texts.
common::Result<DemoSeeded> seed_demo_data(const persisted::PersistedState& state,
                                          std::string_view client_version);

// Whether the identity kept aside when the demo came was restored.
struct DemoExit {
    bool restored = false;
};

// Errors: the file reader's texts, "failed to parse pre-demo identity: ...", "pre-demo
// identity has no station_uuid", the import's texts.
common::Result<DemoExit> exit_demo_mode(const persisted::PersistedState& state,
                                        std::string_view client_version);

}  // namespace transfer
