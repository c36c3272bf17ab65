#pragma once
// The station's identity and its unit, box and pallet sequence numbers.
//
// The identity comes from the `station` row of "client_data.db" (read through a short-lived
// read-only connection of its own, never the shared one) and otherwise from "identity.json",
// which the synchronisation import writes. Its keys: "station_uuid", "station_number",
// "station_name", "server_url", "last_sync_time".
//
// "sequence-store.json" holds the last number handed out per kind ("unit", "box", "pallet");
// other keys in it are kept. Allocation runs under the sequence lock of PersistedState.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <optional>
#include <string>
#include <string_view>

namespace persisted {

inline constexpr std::string_view kIdentityFile = "identity.json";
inline constexpr std::string_view kSequenceStoreFile = "sequence-store.json";

// The database's station row (all values text, the number filled to two digits) or the
// object in "identity.json"; none when neither gives one. Never fails.
std::optional<json::Json> load_identity(const PersistedState& state);

// The object in "identity.json" alone (the synchronisation import also writes "received_at",
// when the station applied the document, there); none when it is missing or no object.
std::optional<json::Json> load_identity_file(const PersistedState& state);

// Writes an identity object whole to "identity.json"; "identity must be a JSON object".
common::Status write_identity_file(const PersistedState& state, const json::Json& identity);

// Advances the kind's counter in "sequence-store.json" and answers the number built from the
// station number (at least 2 characters), the counter (at least 5), "0"s up to the kind's
// numbering length (13 when unset), and a final "1".
// A store that exists but cannot be read or parsed, or is not an object, is left as it is
// and nothing is allocated: restarting at 0 would hand out numbers already printed.
// Errors: "unsupported sequence type: <kind>", "Station identity not loaded",
// "station identity has no string station_number", "sequence length <n> exceeds 4096",
// "<kind> sequence counter overflow", "sequence store cannot be used, no number is
// allocated: ...", the writer's message.
common::Result<std::string> next_sequence_number(const PersistedState& state,
                                                 std::string_view kind);

}  // namespace persisted
