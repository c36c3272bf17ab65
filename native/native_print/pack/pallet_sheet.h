#pragma once
// The pallet sheet: the list of everything on the newest open pallet (products grouped by
// batch, counts and weights), printed on the pallet printer, after which the pallet closes.
// On a Windows driver the sheet goes as a page scaled onto the paper; on a label printer it is
// an ordinary label. The job's key is "native-pallet:<number>" ("native-pallet:#<row id>" for
// a pallet without a number), so a second sheet of a pallet that stayed open is the same job
// to the durable queue and never a second silent copy of another pallet's sheet. The sheet is
// owed in the ledger ("record-pallet:<pallet id>", due_labels.h) from before its job is
// registered until a printer accepts it; a pallet closed without its sheet declines it.
//
// Runs on a runtime worker thread and holds the print operation flag throughout; the
// database lock is taken only for the reads and the close, never while rendering or printing.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>
#include <optional>

namespace native_print {

inline constexpr const char* kNoPalletTemplate = "не назначен шаблон паллетного листа";

// `selected_product`: the product on the working screen, whose pallet template wins over the
// first template marked as a pallet sheet. Errors: the operation flag's, the database's,
// "нет открытой паллеты", "перед печатью паллетного листа закройте текущий короб", "в открытой
// паллете нет продукции", the product and template texts, "не назначен шаблон паллетного
// листа", the pallet printer's, the render, request and delivery texts. A sheet that printed
// but whose pallet did not close succeeds with a warning.
common::Result<NativePrintOutcome> print_pallet_sheet(const PrintServices& services,
                                                      std::optional<std::int64_t> selected_product);

// Closes the newest open pallet without its sheet: the way out for a pallet whose sheet cannot
// be made (no pallet template, or one no sheet can be drawn from), which would otherwise stay
// open for ever and keep its operator from logging out. The print log keeps that it closed
// without a sheet. Errors: the operation flag's, the database's, "нет открытой паллеты",
// "перед закрытием паллеты закройте текущий короб".
common::Result<NativePrintOutcome> close_pallet_without_sheet(const PrintServices& services);

// The pallet printer's configuration as the sheet is drawn for it: a page printer on the system
// spooler takes it as a page. Errors: the role's and check_role_printer's ("паллеты").
common::Result<json::Json> sheet_printer(const PrintServices& services);

// A sheet as it went to the printer.
struct PalletSheetPrint {
    std::string number;
    json::Json printer_config;
    json::Json document;
    json::Json data;
    // The catalogue template it was drawn from and the chosen product (null when none), named
    // by a reprint that cannot be drawn.
    std::optional<std::int64_t> template_id;
    json::Json product;
};

// The step after the delivery. A failed delivery is the error and the pallet stays open. A
// printed sheet closes its pallet and becomes the label the reprint button repeats. A sheet
// whose printer did not answer within the wait may still print: it is reported uncertain with
// a warning, never as failed, closes its pallet all the same, and its reprint warns of a
// possible duplicate.
common::Result<NativePrintOutcome> finish_pallet_sheet(const PrintServices& services,
                                                       PalletSheetPrint sheet,
                                                       printer::PrintOutcome delivery);

}  // namespace native_print
