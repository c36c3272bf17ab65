#pragma once
// What the window's own handlers share: the empty answer of a handler that only changes state,
// the rule that a settings operation in flight owns the settings forms, the edit of one form
// field and the toast that hides itself. UI thread.

#include <QString>
#include <QVariant>

#include <chrono>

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
// Shows `text` in the toast banner and hides the banner kToastDuration after the latest toast:
// a later toast replaces the text and stands its full time, as an outcome often follows the
// toast that said its work began within moments.
inline constexpr std::chrono::milliseconds kToastDuration{1800};
void show_brief_toast(RootState& root, const QString& text);

void store_field(RootState& root, const QString& current, const QString& value,
                 void (RootState::*set)(const QString&),
                 void (RootState::*mark_dirty)(const bool&));

}  // namespace weighing
