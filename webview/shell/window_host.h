#pragma once
// What the shell needs of a window toolkit: a main loop on the main thread and one window
// showing the shell's page. The headless shell has no host; the windowed program provides one.

#include "webview/shell/config.h"
#include "webview/shell/main_loop.h"

#include <functional>
#include <memory>
#include <string>

namespace shell {

class WindowHost {
  public:
    virtual ~WindowHost() = default;
    virtual MainLoop& loop() = 0;
    // Opens the window on `url`. Closing it by any means does not close it: it calls
    // `on_close_requested` on the main thread, and the window goes when the loop ends.
    virtual void open(const ShellConfig& config, const std::string& url,
                      std::function<void()> on_close_requested) = 0;
};

using WindowHostFactory = std::function<std::unique_ptr<WindowHost>()>;

}  // namespace shell
