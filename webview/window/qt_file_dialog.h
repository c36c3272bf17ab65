#pragma once
// The window's file dialog on Qt's QFileDialog (the platform's own dialog where Qt has one),
// modal over the station's window. Runs on the Qt main thread, where the shell's
// synchronous commands run.

#include "webview/shell/file_dialog.h"

#include <memory>

class QWidget;

namespace window {

// `parent`: the window the dialog stays above; may be null.
std::shared_ptr<shell::FileDialog> make_qt_file_dialog(QWidget* parent);

}  // namespace window
