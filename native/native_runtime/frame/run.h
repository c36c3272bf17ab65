#pragma once
// The native station's process entry and start-up. main() prepares the renderer, notes the
// start in the runtime selector log and runs run(); run() builds the window, the back end (or
// none, in the UI-only, recovery and self-test modes), the handlers and the timers, runs the
// event loop until the window closes and stops the back end in order.
//
// Exit codes: 0 after a clean run or a passed self-test; 3 after a failed start or event loop;
// 101 after a failed self-test (its "assertion failed: ..." line goes to standard error).

#include "core/common/result.h"

#include <string>
#include <vector>

namespace native_runtime {

inline constexpr int kExitFailed = 3;
inline constexpr int kExitSelfTestFailed = 101;

int main(int argc, char** argv);

}  // namespace native_runtime
