#pragma once
// The diagnostics page's picture of the printer roles: one card row per role status from a
// printer check, the state word of a printer status and the page's status line, in the
// window's language. Pure; UI thread.

#include "native/native_ui/printer_status.h"
#include "native/weighing/root_state.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace native_runtime {

// The status of one printer role as a printer check reports it.
struct DeviceStatusRecord {
    std::string role;  // "pack", "box", "pallet" (or the settings key itself)
    std::string role_title;
    std::string printer_name;
    std::string endpoint;
    std::string protocol;
    std::string connection;
    std::string status;  // a printer status word or "unconfigured"
    std::string details;
    std::string status_answers;       // as native_ui::PrinterStatusRow's
    std::uint64_t checked_at_ms = 0;  // 0: never checked
    bool reachable = false;
    bool silent = false;  // as native_ui::PrinterStatusRow's: asked, it sent nothing back
};

// The card record of one role status as the printer check reports it.
DeviceStatusRecord device_status_record(const native_ui::PrinterStatusRow& row);

// details (4096 characters at most), endpoint (1024), name, checked_text, role (the settings key
// the printer page opens), role_title, status, state_word, summary, transport, configured,
// reachable, tone (the state's colours, weighing/printer_tone.h); the texts in the window's
// language.
QVariantMap device_status_row(const weighing::RootState& root, const DeviceStatusRecord& record,
                              std::int64_t now_ms);

// What a card tells the operator about a printer status, in the window's language: "Принтер
// готов к печати", "В принтере кончились этикетки". The printer's own answer stays in the
// row's details as the cause beneath it.
QString printer_status_summary(const weighing::RootState& root, const std::string& status,
                               bool reachable);

// "Готовы к печати <ready> из <configured> настроенных · HH:MM:SS" (local time of `now_ms`), in
// the window's language: ready counts the printers that answer that they can print.
QString diagnostics_status_line(const weighing::RootState& root,
                                const std::vector<DeviceStatusRecord>& records,
                                std::int64_t now_ms);

// A device check as the diagnostics page shows it, kept so its cards can be written again in
// another language without asking the printers again.
// `status` is the status line written with the cards.
struct ShownDeviceCheck {
    std::vector<DeviceStatusRecord> records;
    std::int64_t now_ms = 0;
    QString status;
};

// The cards of `check` and, with `with_status`, the page's status line (kept in `check`).
void show_device_cards(weighing::RootState& root, ShownDeviceCheck& check, bool with_status);

}  // namespace native_runtime
