#pragma once
// The printer configuration of a printer role ("packPrinter", "boxPrinter", "palletPrinter")
// as every native print reads it, the printer host override included (native_ui's
// printer_override.h).

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace native_print {

// The override configuration, or the role's member of "printer-config.json". Error:
// "конфигурация <role> отсутствует". The first override built for printing with a given
// `override_logged` mark (the print state's, one per run) says so in the runtime selector log,
// so whoever reads the log knows where the labels went; later ones write nothing.
common::Result<json::Json> role_printer_config(const persisted::PersistedState& persisted,
                                               std::string_view role,
                                               std::once_flag* override_logged = nullptr);

// Errors: "принтер <word> выключен в настройках", "для принтера <word> не задано подключение".
common::Status check_role_printer(const json::Json& config, std::string_view word);

}  // namespace native_print
