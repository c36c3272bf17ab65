#pragma once
// The process entry of morvenkast_webview: settles the UI runtime before any window exists,
// answers a probe request, starts the native station or runs the shell. Every decision goes to
// the selector log; nothing is shown on screen.
// Exit codes: 0 (probe written, native station running or ended cleanly, shell ended),
// 2 (probe requested and not written), 4 (native station failed and fallback is off).

#include <functional>
#include <string>
#include <vector>

namespace lib {

inline constexpr int kExitProbeFailed = 2;
inline constexpr int kExitNativeFailed = 4;

// Runs the shell until it ends and answers its exit code.
using RunShell = std::function<int()>;

// `args`: the process arguments after the program name, as the system gave them.
int select_ui_runtime(const std::vector<std::string>& args, const RunShell& run_shell);

}  // namespace lib
