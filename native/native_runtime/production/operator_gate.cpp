/*
 * Reads the gate from the root state afresh on each call and turns a closed one into an alert for
 * callers that need a yes or no.
 */
#include "native/native_runtime/production/operator_gate.h"

#include "native/native_runtime/frame/ui_feedback.h"

namespace native_runtime {

bool awaiting_operator(const weighing::RootState& root) {
    return root.operator_login_visible() || root.pin_dialog_visible() || root.operator_login_busy();
}

bool refuse_without_operator(weighing::RootState& root) {
    if (!awaiting_operator(root)) return false;
    // Busy with the login screen hidden counts as an operator change under way; every other closed
    // state gets the text that names the bypass.
    const bool leaving = root.operator_login_busy() && !root.operator_login_visible();
    show_alert(root, leaving ? root.operator_change_running_text()
                             : root.table_text(u"operator_gate_text",
                                               {root.login_without_operator_caption()}));
    return true;
}

std::shared_ptr<session::OperatorHold> hold_road_owner(
    const native_ui::ProductionServices& services) {
    if (!services.station || !services.station->session()) return nullptr;
    return session::hold_operator(services.station->session());
}

}  // namespace native_runtime
