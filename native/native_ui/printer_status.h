#pragma once
// Whether the label printers can be used: a connect probe per role for the start-up readiness,
// and a live status query per role for the status rows. Both read "printer-config.json" (or
// the printer host override for pack and box) and reach printers only through their workers,
// so a query waits behind the print jobs of the same printer. A printer that does not answer
// is a normal answer, never an error. Called on worker threads.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/model/receipt.h"
#include "native/native_ui/printer_model.h"
#include "native/native_ui/services.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace native_ui {

struct PrinterStatusRow {
    std::string role;
    std::string label;
    std::string printer_id;
    std::string printer_name;
    std::string endpoint;
    std::string protocol;
    std::string connection;
    std::string status;
    std::string details;
    // How a TCP printer answered the check's status queries ("each-query", "cannot-prove",
    // "none"); empty where not asked so.
    std::string status_answers;
    std::uint64_t asked_at = 0;  // Unix ms; 0 when nothing was asked
    // Asked its status, the printer sent no byte back: it did not answer (its state "unknown").
    bool silent = false;
    bool reachable = false;
};

// A role with no settings object, or whose "active" is the boolean false, is not configured.
bool printer_configured(const std::optional<json::Json>& config);

// The connect probe of one printer's settings object.
common::Result<printer::PrintReceipt> probe_printer(printer::PrinterTransportState& printers,
                                                    const printer::SharedSink& sink,
                                                    const json::Json& config);

// The status row of one role; never fails (a failed query is a row with status "error").
PrinterStatusRow printer_status_text(printer::PrinterTransportState& printers,
                                     const printer::SharedSink& sink, const json::Json& settings,
                                     const PrinterRoleInfo& role);

// {"ok": true, "staticFonts": 6, "backgroundMode": "inline-backend",
//  "results": {"pack": w, "box": w}} with w "ready", "unreachable" or "unconfigured".
common::Result<json::Json> printer_readiness(const ProductionServices& services);

common::Result<PrinterStatusRow> pack_printer_status(const ProductionServices& services);
common::Result<std::vector<PrinterStatusRow>> printer_role_assignments(
    const ProductionServices& services);

}  // namespace native_ui
