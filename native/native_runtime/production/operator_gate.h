#pragma once
// Every pack names the operator who weighed it. While the operator login or the PIN dialog is
// shown nobody has taken the station yet, so no road records a pack or prints a label: not
// the automatic print on a stable weight, not the print buttons, not a fixed-weight batch, not
// a print task, not a reprint, a box label or a pallet sheet. Working without an operator stays
// possible, but only through the login's explicit bypass. A logout closes the gate from the
// moment it is pressed until its answer is shown. UI thread only.
//
// A road the gate lets through takes a hold on the operator at once, on the same turn of the
// UI thread; the hold travels with the road to its worker, and the logout waits for it.

#include "core/session/session.h"
#include "native/native_ui/services.h"
#include "native/weighing/root_state.h"

#include <memory>

namespace native_runtime {

// The login screen or the PIN dialog is up, or a login or logout is on its way.
bool awaiting_operator(const weighing::RootState& root);

// For the buttons that record a pack or print a label: true (and the attention dialog says why)
// while the station waits for its operator.
bool refuse_without_operator(weighing::RootState& root);

// The hold on the operator for a road the gate just let through; none without a session store.
std::shared_ptr<session::OperatorHold> hold_road_owner(
    const native_ui::ProductionServices& services);

}  // namespace native_runtime
