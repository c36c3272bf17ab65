#pragma once
// The printer configuration of a printer role ("packPrinter", "boxPrinter", "palletPrinter")
// as every native print and status check reads it. MORVENKAST_PRINTER_HOST (with
// MORVENKAST_PRINTER_PORT, MORVENKAST_PRINTER_DPI) sends pack and box labels to a network
// printer instead of the configured ones, for tests and commissioning; the variables are read
// at each call.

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

// For status checks: the override without dpi, or the role's member when it is an object.
std::optional<json::Json> printer_probe_config(const json::Json& settings, std::string_view role);

// Errors: "принтер <word> выключен в настройках", "для принтера <word> не задано подключение".
common::Status check_role_printer(const json::Json& config, std::string_view word);

}  // namespace native_print
