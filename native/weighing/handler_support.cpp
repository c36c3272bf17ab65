#include "native/weighing/handler_support.h"

#include "native/weighing/root_state.h"

#include <QTimer>

namespace weighing {

bool settings_busy(const RootState& root) {
    return root.printer_settings_busy() || root.scale_settings_busy();
}

void show_brief_toast(RootState& root, const QString& text) {
    if (root.dialog_open()) {
        root.hold_toast(text);
        return;
    }
    root.set_toast_text(text);
    // A toast of its own is no warning and has no detail; a warning's notice sets them after.
    root.set_toast_detail_text(QString());
    root.set_toast_warning(false);
    root.set_toast_visible(true);
    // One timer per window, started again by every toast: a timer of the earlier toast would
    // hide the later one's text a moment after it came, before anyone could read it.
    const QString name = QStringLiteral("ToastTimer");
    auto* timer = root.findChild<QTimer*>(name, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(&root);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &root,
                         [window = &root] { window->set_toast_visible(false); });
    }
    timer->start(kToastDuration);
}

void store_field(RootState& root, const QString& current, const QString& value,
                 void (RootState::*set)(const QString&),
                 void (RootState::*mark_dirty)(const bool&)) {
    if (current == value) return;
    (root.*set)(value);
    (root.*mark_dirty)(true);
}

}  // namespace weighing
