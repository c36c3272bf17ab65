#pragma once
// Every pack names the operator who weighed it. While the operator login or the PIN dialog is
// shown nobody has taken the station yet, so no road records a pack or prints a label: not
// the automatic print on a stable weight, not the print buttons, not a fixed-weight batch, not
// a print task, not a reprint, a box label or a pallet sheet. Working without an operator stays
// possible, but only through the login's explicit bypass. UI thread only.

#include "native/weighing/root_state.h"

namespace native_runtime {

// The login screen or the PIN dialog is up.
bool awaiting_operator(const weighing::RootState& root);

// For the buttons that record a pack or print a label: true (and the attention dialog says why)
// while the station waits for its operator.
bool refuse_without_operator(weighing::RootState& root);

}  // namespace native_runtime
