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

#include <string_view>

namespace transfer {

// The demo document the seed imports (meta.generated_at = `generated_at`).
json::Json demo_document(std::string_view client_version, std::string_view generated_at);

// {"importedRows": n, "message": "Демо-данные загружены", "success": true}. Errors: "failed to
// serialize identity backup: ...", the file writer's texts, the import's texts.
common::Result<json::Json> seed_demo_data(const persisted::PersistedState& state,
                                          std::string_view client_version);

// {"message": "Реальная идентификация восстановлена" | "Демо-режим завершён", "restored": bool,
// "success": true}. Errors: the file reader's texts, "failed to parse pre-demo identity: ...",
// "pre-demo identity has no station_uuid", the import's texts.
common::Result<json::Json> exit_demo_mode(const persisted::PersistedState& state,
                                          std::string_view client_version);

}  // namespace transfer
