#pragma once
// The printer settings operations of the settings screen: check the form against the stored
// settings, save it, and detect the printer being edited. Every change of
// "printer-config.json" here is a read-modify-write under the settings lock of
// PersistedState, so a save, a detection and a server address save never undo each other.
// A successful write retires the workers of printers no longer configured, so the next job
// opens the new connection, and emits "printer-config-updated". Called on worker threads.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "native/native_ui/printer_form.h"
#include "native/native_ui/printer_model.h"
#include "native/native_ui/services.h"

#include <cstdint>
#include <string>

namespace native_ui {

// The settings object as the save would store it; nothing is written. Errors: the form's
// messages, "production persisted state is not configured", "конфигурация <role> повреждена".
common::Result<json::Json> validate_printer_settings(const ProductionServices& services,
                                                     const PrinterSettingsForm& form,
                                                     bool auto_print_on_stable, bool strict);

// Stores `settings` as a whole, then retires workers and announces the change.
common::Status save_printer_config(const ProductionServices& services, const json::Json& settings);

// Merges the form into the stored settings and saves them; answers the refreshed screen model.
common::Result<PrinterSettingsModel> save_printer_settings(const ProductionServices& services,
                                                           const PrinterSettingsForm& form,
                                                           bool auto_print_on_stable);

struct PrinterDetection {
    std::string role;
    std::string status;
    std::string details;
    std::string language;
    std::string profile_id;
    std::string endpoint_key;
    std::uint32_t dpi = 203;
    std::string status_answers;  // as PrinterStatusRow's
    bool reachable = false;
    bool saved = false;
};

// Asks the edited printer for its state. When it answers, the form is saved together with the
// profile found and the endpoint it was found on (and the TCP job boundary it needs); when it
// does not, nothing is written and the answer says so.
common::Result<PrinterDetection> detect_printer(const ProductionServices& services,
                                                const PrinterSettingsForm& form,
                                                bool auto_print_on_stable);

}  // namespace native_ui
