#pragma once
// Pack and box number texts and the station number printed on labels.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"
#include "core/persisted/state.h"
#include "native/native_print/print_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace native_print {

// The number with its prefix: a label text element naming `field` with minLength (or the old
// spelling minLeght) pads to that length, prefix included; else an enabled numbering section
// `section` ("unit", "box") gives prefix and padding; else the prefix and the bare digits.
// A width above 4096 characters (the barcode builder's bound) is refused rather than built:
// "element <id>: minLength <n> of <field> exceeds 4096 characters", "numbering-config.json:
// <section> length <n> exceeds 4096 characters".
common::Result<std::string> format_number(std::int64_t number, std::string_view default_prefix,
                                          const json::Json& document, std::string_view field,
                                          const json::Json& numbering, std::string_view section);

// The station number from "identity.json", else the station row, else "00"; read once per run.
std::string station_number(PrintState& state, const persisted::PersistedState& persisted,
                           const operational::SharedDatabase& db);

}  // namespace native_print
