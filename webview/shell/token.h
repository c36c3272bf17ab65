#pragma once
// The per-launch IPC token: only the window that the shell opens learns it (from the page
// address's fragment, which is never sent to a server), so no other program or page on the
// machine can call the station's commands.

#include "core/common/result.h"

#include <string>
#include <string_view>

namespace shell {

// 32 random bytes from the system's cryptographic generator, as 64 lower-case hex digits.
common::Result<std::string> new_ipc_token();

// Comparison in time independent of where the texts differ.
bool token_matches(std::string_view expected, std::string_view given);

}  // namespace shell
