// morvenkast_webview: chooses the station's user interface and runs it.

#include "webview/lib/entry.h"
#include "webview/lib/run_shell.h"

#ifdef MORVENKAST_HAVE_WINDOW
#include "webview/window/qt_window.h"
#endif

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return lib::select_ui_runtime(args, [&]() -> int {
        shell::WindowHostFactory window;
#ifdef MORVENKAST_HAVE_WINDOW
        window = [&] { return window::make_qt_host(argc, argv); };
#endif
        lib::run_shell(window);
    });
}
