/*
 * Finds the configuration a print role should use and checks that it can be printed with. A host
 * override wins over the stored settings, which are then not loaded at all. The two steps are
 * separate: role_printer_config returns the role's member unchecked, and check_role_printer judges
 * it.
 */
#include "native/native_print/printer_role.h"

#include "core/persisted/printer_config.h"
#include "core/selector_log/selector_log.h"
#include "native/native_ui/printer_override.h"

#include <string>

namespace native_print {

common::Result<json::Json> role_printer_config(const persisted::PersistedState& persisted,
                                               std::string_view role,
                                               std::once_flag* override_logged) {
    if (auto config = native_ui::printer_override_config(role, true)) {
        if (override_logged) {
            // Concurrent first callers wait here until the line is written. If writing throws, the
            // mark stays unset and the next call tries again.
            std::call_once(*override_logged, [&] {
                selector_log::append_selector_log(
                    "MORVENKAST_PRINTER_HOST override active: pack/box printing redirected to " +
                    (*config)["ip"].get<std::string>() + ":" +
                    std::to_string((*config)["port"].get<int>()));
            });
        }
        return *config;
    }
    const json::Json settings = persisted::load_printer_config(persisted);
    // Settings that are not an object give the same error as a missing role. A role present but
    // null passes here and is refused by check_role_printer.
    if (!settings.is_object() || !settings.contains(std::string(role)))
        return common::fail("конфигурация " + std::string(role) + " отсутствует");
    return settings[std::string(role)];
}

common::Status check_role_printer(const json::Json& config, std::string_view word) {
    // Tested before the connection, so a printer that is switched off and has no connection is
    // reported as switched off. A missing "active" counts as on.
    if (config.is_object() && config.contains("active") && config["active"] == false)
        return common::fail("принтер " + std::string(word) + " выключен в настройках");
    if (config.is_object() && config.contains("connection") && config["connection"].is_string() &&
        !config["connection"].get<std::string>().empty())
        return {};
    return common::fail("для принтера " + std::string(word) + " не задано подключение");
}

}  // namespace native_print
