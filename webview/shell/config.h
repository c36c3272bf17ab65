#pragma once
// The shell's fixed configuration: the application's identity, its one window and the page's
// content security policy. The identifier names the per-user folder that holds the runtime
// log ("<local application data>/<identifier>/logs").

#include "core/update/version.h"

#include <string_view>

namespace shell {

struct WindowConfig {
    std::string_view label = "main";
    int width = 1366;
    int height = 768;
    int min_width = 1024;
    int min_height = 640;
    bool fullscreen = true;
};

struct ShellConfig {
    std::string_view product_name = "Morvenkast";
    std::string_view version = update::program_version();
    std::string_view identifier = "com.morvenkast.desktop";
    WindowConfig window;
};

// Not constexpr: the version is the build's, linked in (core/update/program_version.cpp).
inline const ShellConfig kShellConfig{};

// The page may load scripts, styles, fonts and pictures only from the shell's own origin and
// talk only to it (the IPC lives on that origin); pictures may also be data: and blob: URLs
// the page makes itself, and styles may be inline. No inline script runs.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data: blob:; "
    "style-src 'self' 'unsafe-inline'; script-src 'self'; object-src 'none'; "
    "base-uri 'self'; frame-ancestors 'none'";

}  // namespace shell
