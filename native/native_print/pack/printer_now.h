#pragma once
// A stored label of the station goes to the printer its role names now. A label that failed,
// was cut by a stop or is repeated is kept in the print store as the bytes it was drawn into
// for the printer of that moment; the operator who finds the printer off or at a wrong address
// sets it right and prints the label again, and it must go where the settings say now
// (the printer host override included), never to the address it could not reach.
//
// The role is read from the label's key: a pack's label and its repeats print at the pack
// printer, a box's at the box printer, a pallet sheet at the pallet printer. A job of any
// other key keeps its own printer.
//
// The stored bytes go as they are when the printer now is set as the one they were drawn for
// (its language, its resolution and label size, the way it takes labels: raw, or as a bitmap
// through a system driver), wherever it is. What a job was drawn for is kept beside it
// (drawn_for.h). A label drawn for another setting is drawn again for the printer now: from
// the document and data the run still holds, else from its item's record (redraw.h), still
// under its own key, the one label of its item. Only a label that cannot be drawn again (its
// product or template gone from the catalogue) is refused in words, and nothing is sent.

#include "core/common/result.h"
#include "core/printer/durable/store.h"
#include "native/native_print/pack/pack_road.h"

#include <optional>
#include <string>
#include <string_view>

namespace native_print {

struct LabelRole {
    std::string_view role;  // "packPrinter", "boxPrinter", "palletPrinter"
    std::string_view word;  // "упаковки", "короба", "паллеты"
};

// The role of a station label key ("native-pack:", "native-box:", "native-pallet:" and their
// repeats "native-repeat:..."); none for any other key.
std::optional<LabelRole> label_role(std::string_view key);

// The configuration of `role`'s printer as every print of it reads it now.
common::Result<json::Json> printer_config_now(const PrintServices& services, const LabelRole& role);

// What `job` (loaded from the store) needs to print at its role's printer now: none when it is
// that printer's job already, drawn for it; else the printer and the payload it goes with.
// `source` is the label as the run drew it, when the run still holds it (its document and data).
// Errors: the role's printer's (switched off, no connection), the render's, and
// kRedrawNeeded when the stored bytes do not suit the printer now and cannot be drawn again.
common::Result<std::optional<printer::durable::Retarget>> printer_now(
    const PrintServices& services, const printer::durable::DurableJob& job,
    const StoredPrint* source = nullptr);

// The operator's retry of the stored job `job_id` (the print queue's, an owed label's), at the
// printer its role names now: the job keeps its id and key, so it is still the one label of its
// item. The delivery's outcome.
printer::PrintOutcome retry_at_printer_now(const PrintServices& services, std::string_view job_id,
                                           const StoredPrint* source = nullptr);

inline constexpr const char* kRedrawNeeded =
    "принтер теперь настроен иначе, чем тот, для которого сохранена эта этикетка, а нарисовать "
    "её заново нельзя: её товара или шаблона этикетки больше нет в каталоге; верните прежние "
    "настройки принтера или откажитесь от этикетки";

}  // namespace native_print
