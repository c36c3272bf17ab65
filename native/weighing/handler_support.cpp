#include "native/weighing/handler_support.h"

#include "native/weighing/root_state.h"

#include <QPointer>
#include <QTimer>

namespace weighing {

bool settings_busy(const RootState& root) {
    return root.printer_settings_busy() || root.scale_settings_busy();
}

void show_brief_toast(RootState& root, const QString& text) {
    root.set_toast_text(text);
    root.set_toast_visible(true);
    QTimer::singleShot(kToastDuration, &root, [window = QPointer(&root)] {
        if (window) window->set_toast_visible(false);
    });
}

void store_field(RootState& root, const QString& current, const QString& value,
                 void (RootState::*set)(const QString&),
                 void (RootState::*mark_dirty)(const bool&)) {
    if (current == value) return;
    (root.*set)(value);
    (root.*mark_dirty)(true);
}

}  // namespace weighing
