#pragma once
// The button that repeats the last label: the stored label (pack, box or pallet sheet, also
// after a restart) is rendered again for the printer it first went to and sent as a new job
// under a fresh "native-repeat:<uuid>" key ("native-repeat:<pack id>:<uuid>" for a pack's
// label, so it names its pack), so each press is one more label, never taken for a duplicate. Nothing is stored: pressing again repeats the same label. A label whose first
// print the printer never confirmed may be on paper already: its repeat carries a warning.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

namespace native_print {

// Errors: the operation flag's, "нет сохранённой этикетки для повтора", the render and
// delivery texts.
common::Result<NativePrintOutcome> reprint_last(const PrintServices& services);

}  // namespace native_print
