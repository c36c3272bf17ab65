#pragma once
// The file dialog of the commands that pick a file: the window's native dialog when the shell
// has a window, else the stand-in of a shell without one. The stand-in answers "cancelled",
// unless MORVENKAST_TEST_DIALOG_ANSWERS holds a JSON array of queued answers (tests only),
// taken one per dialog in order: a string is the chosen path, null a cancel, and an object
// {"notLocal": "<location>"} a choice that is no local file.

#include "webview/shell/app.h"
#include "webview/shell/file_dialog.h"

#include <memory>

namespace commands {

std::shared_ptr<shell::FileDialog> make_headless_file_dialog();

// The registered dialog, or the headless stand-in (registered on first use).
shell::FileDialog& file_dialog(shell::App& app);

}  // namespace commands
