#include "native/native_runtime/operator_gate.h"

#include "native/native_runtime/ui_feedback.h"

namespace native_runtime {

bool awaiting_operator(const weighing::RootState& root) {
    return root.operator_login_visible() || root.pin_dialog_visible();
}

bool refuse_without_operator(weighing::RootState& root) {
    if (!awaiting_operator(root)) return false;
    show_alert(root, QStringLiteral("Выберите оператора или нажмите «ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА»"));
    return true;
}

}  // namespace native_runtime
