#include "native/native_runtime/ui_feedback.h"

#include <QPointer>
#include <QTimer>

namespace native_runtime {

void show_alert(weighing::RootState& root, const QString& text) {
    root.set_alert_text(text);
    root.set_alert_visible(true);
}

void show_toast(weighing::RootState& root, const QString& text) {
    root.set_toast_text(text);
    root.set_toast_visible(true);
    QTimer::singleShot(kToastDuration, &root, [window = QPointer(&root)] {
        if (window) window->set_toast_visible(false);
    });
}

}  // namespace native_runtime
