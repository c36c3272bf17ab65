#pragma once
// The station's window on Qt WebEngine: Qt's event loop as the shell's main loop and one
// web view on the shell's page. Closing the window by any means (title bar, keyboard, the
// window manager, the page's window.close()) starts the orderly shutdown instead of closing
// it; the view never leaves the shell's own origin.

#include "webview/shell/window_host.h"

#include <memory>

namespace window {

// Creates the Qt application; call on the main thread before anything else uses Qt.
std::unique_ptr<shell::WindowHost> make_qt_host(int& argc, char** argv);

}  // namespace window
