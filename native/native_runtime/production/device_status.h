#pragma once
// How the pack printer's state reads on the weighing screen's chip and the diagnostics card, in
// the window's language, and which pack printer settings are in effect. UI thread only.

#include "native/weighing/root_state.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace native_runtime {

// The upper-case word of a printer status in the window's language ("ready" → "ГОТОВ");
// exact, case-sensitive match.
QString printer_state_word(const weighing::RootState& root, const std::string& status);
// The name of that word in the text table.
const char16_t* printer_state_word_name(const std::string& status);

// Writes the state word of `status` as the printer page's card of `role` ("pack", "box",
// "pallet" or their settings keys) shows it; it follows a later change of language by itself.
// The diagnostics card and the header chip read the same answers, so all three say one thing.
void show_printer_role_state(weighing::RootState& root, std::string_view role,
                             const std::string& status);

// The chip of a printer status report ("Принтер: готов"): ready only for a reachable printer
// that is ready, printing or reachable. `text_name` names the line in the text table.
struct PrinterStatusLine {
    bool ready = false;
    const char16_t* text_name = nullptr;
    QString text;
};
PrinterStatusLine printer_status_line(const weighing::RootState& root, const std::string& status,
                                      bool reachable);
// The chip follows a later change of the window's language by itself.
void apply_printer_status(weighing::RootState& root, const std::string& status, bool reachable);

// The chip shows the pack printer stopped as its last answer said: paused, out of paper or open.
bool printer_chip_stopped(const weighing::RootState& root);

// The auto-print line's word for "ready to print the next load": a printer the chip shows
// stopped (paused, out of paper, open) holds what it is sent, so the line says so rather than
// "ready" beside it.
const char16_t* auto_print_ready_name(const weighing::RootState& root);

// Shows auto_print_ready_name in the auto-print line.
void show_auto_print_ready(weighing::RootState& root);

using EnvRead = std::function<std::optional<std::string>(const char*)>;

// The virtual ZPL printer that the printer host override prints to (MORVENKAST_PRINTER_HOST,
// MORVENKAST_PRINTER_PORT, default 127.0.0.1:9100).
nlohmann::json virtual_pack_printer_config(const EnvRead& env);

// With the host override present (even empty) the virtual printer, else the stored
// "packPrinter" (null when missing).
nlohmann::json pack_printer_config(const nlohmann::json& stored, const EnvRead& env);
nlohmann::json pack_printer_config(const nlohmann::json& stored);

}  // namespace native_runtime
