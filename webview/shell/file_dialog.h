#pragma once
// The window's native file dialog, as the commands that pick a file use it: an open or save
// dialog with a title, a suggested file name and one filter. The window registers its dialog
// among the shell's plug-ins; a shell without a window has none, and the commands then use
// their stand-in (see webview/commands/dialogs.h). show() runs on the shell's main thread and
// blocks until the operator closes the dialog.

#include <string>
#include <vector>

namespace shell {

struct FileDialogRequest {
    enum class Kind { open, save };
    Kind kind = Kind::open;
    std::string title;
    std::string suggested_name;           // save dialogs only; may be empty
    std::string filter_name;              // "Morvenkast Report"
    std::vector<std::string> extensions;  // without the dot: "mkr"
};

struct FileDialogOutcome {
    enum class Kind { chosen, cancelled, not_local };
    Kind kind = Kind::cancelled;
    // chosen: the local path; not_local: the location the dialog handed back.
    std::string path;
};

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    virtual FileDialogOutcome show(const FileDialogRequest& request) = 0;
};

}  // namespace shell
