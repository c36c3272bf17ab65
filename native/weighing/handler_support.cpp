#include "native/weighing/handler_support.h"

#include "native/weighing/root_state.h"

namespace weighing {

bool settings_busy(const RootState& root) {
    return root.printer_settings_busy() || root.scale_settings_busy();
}

void store_field(RootState& root, const QString& current, const QString& value,
                 void (RootState::*set)(const QString&),
                 void (RootState::*mark_dirty)(const bool&)) {
    if (current == value) return;
    (root.*set)(value);
    (root.*mark_dirty)(true);
}

}  // namespace weighing
