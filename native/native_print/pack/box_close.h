#pragma once
// Closing a box and printing its label. The label is rendered before anything is written;
// the box turns 'Closed', its label job (key "native-box:<box id>") is registered and its label
// owed in the ledger (due_labels.h) in one transaction, and only after the commit does the job
// go to the box printer. A box is never closed without its label job, and no label job exists
// for a box that stayed open.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <string>
#include <vector>

namespace native_print {

// The box printed as the pack road's follow-up: whether it closed, and the warnings.
struct AutoClose {
    bool closed = false;
    std::vector<std::string> warnings;
};

// Whether the current box holds the product's close-box counter of packs (a counter below 1:
// never).
bool box_is_full(const json::Json& product, const operational::Counters& counters);

// After a pack: closes the box when it holds the product's close-box counter of packs.
common::Result<AutoClose> auto_close_box(const PrintServices& services,
                                         const PreparedPackLabel& prepared);

// Before a pack: a box that already holds the product's count of packs (the station stopped
// between the pack that filled it and its close, or that close failed) is closed first, so the
// next pack does not go in over the count. A close that fails again is logged, and the pack
// goes into the open box as before; its own close reports the failure to the operator.
AutoClose close_box_left_full(const PrintServices& services, const PreparedPackLabel& prepared);

// Closes the product's open box and prints its label. `prepared` is the pack that filled the
// box (automatic road) or none (the close-box button); the caller holds the print operation.
// Errors: "product row has no id", "в текущем коробе нет упаковок", the box label plan's
// text, the render texts, "короб <number> уже закрыт или удалён", the transaction's, and the
// transport's after the commit (the box stays closed, its job stays queued).
common::Result<NativePrintOutcome> close_box_and_print(const PrintServices& services,
                                                       const json::Json& product,
                                                       const std::string& batch,
                                                       CalendarDate marking,
                                                       const PreparedPackLabel* prepared);

// Said of a box closed without its label because its product is gone from the catalogue and
// nothing of its label was kept (a box the station did not fill itself).
inline constexpr const char* kBoxProductGone =
    "товара короба больше нет в каталоге, и его этикетку не из чего составить: короб закрыт без "
    "этикетки";

// Closes the open box `box_id` whatever product it holds and whatever the catalogue says of that
// product now: its count and weight are the station's records, its label is drawn from the
// product's box template, or from the one kept when the box was filled (box_label_source.h)
// once the product has left the catalogue, and marked as its newest pack was (`marking_text`
// when that date cannot be read). Takes the print operation. A box whose label cannot be drawn
// at all is closed without one and the outcome's boxCloseError says why (kBoxProductGone).
// Errors: the operation flag's, "короб #<id> уже закрыт или удалён", "в текущем коробе нет
// упаковок", and close_box_and_print's.
common::Result<NativePrintOutcome> close_open_box(const PrintServices& services,
                                                  std::int64_t box_id,
                                                  const std::string& marking_text);

// The close-box button: takes the print operation, loads the product, parses the date.
common::Result<NativePrintOutcome> close_box_entry(const PrintServices& services,
                                                   std::int64_t product_id,
                                                   const std::string& batch,
                                                   const std::string& marking_text);

}  // namespace native_print
