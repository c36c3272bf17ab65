#pragma once
// The labels the station owed at its start (native_print/pack/owed_labels.h), asked about one
// at a time once an operator has the station: a label the last stop cut is named with what to
// look at, and printed again only on the operator's "print another", as ПОВТОР asks of an
// unconfirmed label; a label that failed, not one byte sent, is printed on "print", or given up
// in words. The question's answers; offer_owed_label and look_for_owed_labels are declared in
// frame/runtime.h, as the tick and the start call them. UI thread.

#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

// The question about `label`, with how many wait behind it.
QString owed_label_question(const weighing::RootState& root, const native_print::OwedLabel& label,
                            std::size_t waiting);

void install_owed_label_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
