#pragma once
// The button that repeats the last label: the last label tried (pack, box or pallet sheet, also
// after a restart) is sent again, the bytes its durable job holds, to the printer its role names
// now (printer_now.h: drawn again for it where it is set otherwise), as a new job under a fresh key
// that names what the label is of ("native-repeat:<pack id>:<uuid>" for a pack's label,
// "native-repeat:box:<box id>:<uuid>" and "native-repeat:pallet:<number>:<uuid>" for a box's and a
// pallet's, "native-repeat:<uuid>" for any other), so each press is one more label, never taken for
// a duplicate. A label an earlier version kept in "native-last-print.json" has no job and is drawn
// again from its document and data. Nothing is stored: pressing again repeats the same label. The
// outcome names the label it repeated and whether a print of it may be on paper (or lies in a
// stopped printer): then the repeat may be a second copy, and the screen says so.
//
// One tap, one copy: a repeat of the same label while one is on its way, or within a second
// after it (the print state's repeat window), sends nothing and says so (`alreadySent`); the
// window decides, whichever button or screen the tap came from.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_print/pack/repeat_question.h"

#include <optional>
#include <string>
#include <string_view>

namespace native_print {

// Whether the repeat would be a second copy is the ledger's to say (repeat_question.h): then
// nothing is sent and the outcome carries the question, until `answers` confirm that label.
// Errors: the operation flag's, "нет сохранённой этикетки для повтора", the database's, the
// store's (a job that cannot be loaded), the render and delivery texts.
common::Result<NativePrintOutcome> reprint_last(const PrintServices& services,
                                                const RepeatAnswers& answers = {});

// The start of a repeat's key for a label first sent under `label_key`: "native-repeat:<pack
// id>:" with a pack, "native-repeat:box:<id>:" and "native-repeat:pallet:<number>:" for the
// station's box and pallet labels, "native-repeat:" for any other.
std::string repeat_key_prefix(std::string_view label_key, std::optional<std::int64_t> pack_id);

}  // namespace native_print
