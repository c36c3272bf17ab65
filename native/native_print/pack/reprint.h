#pragma once
// The button that repeats the last label: the last label tried (pack, box or pallet sheet, also
// after a restart) is sent again, the bytes its durable job holds to the printer it first went
// to, as a new job under a fresh "native-repeat:<uuid>" key ("native-repeat:<pack id>:<uuid>"
// for a pack's label, so it names its pack), so each press is one more label, never taken for
// a duplicate. A label an earlier version kept in "native-last-print.json" has no job and is
// drawn again from its document and data. Nothing is stored: pressing again repeats the same
// label. The outcome names the label it repeated and whether its first print was unconfirmed
// (or lies in a stopped printer): then the repeat may be a second copy, and the screen says so.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

namespace native_print {

// Errors: the operation flag's, "нет сохранённой этикетки для повтора", the store's (a job
// that cannot be loaded), the render and delivery texts.
common::Result<NativePrintOutcome> reprint_last(const PrintServices& services);

}  // namespace native_print
