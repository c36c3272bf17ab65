#pragma once
// What the window's own handlers share: the empty answer of a handler that only changes state,
// the rule that a settings operation in flight owns the settings forms, and the edit of one
// form field. UI thread.

#include <QString>
#include <QVariant>

namespace weighing {

class RootState;

// The answer of a handler that has nothing to return.
inline QVariant none() {
    return {};
}

// A printer or scale settings load, save or check in flight owns both settings forms.
bool settings_busy(const RootState& root);

// Sets a form field to `value` and marks its form dirty; the same text again is no edit, so
// the form stays clean.
void store_field(RootState& root, const QString& current, const QString& value,
                 void (RootState::*set)(const QString&),
                 void (RootState::*mark_dirty)(const bool&));

}  // namespace weighing
