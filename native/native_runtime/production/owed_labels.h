#pragma once
// The labels the station owes (native_print/pack/owed_labels.h), asked about and named on the
// UI thread:
//   - at every start, each label that waits for the operator is asked about in turn once an
//     operator has the station, until answered: a stop before the answer changes nothing;
//   - while the station works, the working screens (weighing, fixed weight) name the newest one
//     that waits and how many more, with its reason and a way to print it, until it is printed,
//     declined, or its question answered;
//   - a logout with labels owed says so and asks.
// A label that may be on paper is printed again only on "print another", as ПОВТОР asks of an
// unconfirmed label, and its ОТМЕНА is kept as the answer "no copy"; a label that was not
// printed is printed on "print", or declined in words, the item staying without a label.
// offer_owed_label and look_for_owed_labels are declared in frame/runtime.h, as the tick and the
// start call them.

#include "native/native_runtime/frame/runtime.h"

#include <cstddef>

namespace native_runtime {

// The question about `label`, with how many wait behind it.
QString owed_label_question(const weighing::RootState& root, const native_print::OwedLabel& label,
                            std::size_t waiting);

// Reads on a worker what the working screens name (the newest label that waits) and shows it.
void refresh_owed_band(NativeRuntime& runtime);

// A logout asked for: true when labels are owed and the question was put instead (its answer
// logs out or stays); false when none is owed and the logout may go on.
bool ask_before_logout(NativeRuntime& runtime);

void install_owed_label_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
