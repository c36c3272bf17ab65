#pragma once
// Whether this station can replace its own files, asked before an update stages anything: the
// install folder takes a new file (a real write, which the owner, the mode bits, a read-only
// mount and an immutable flag all answer for the user the station runs as), and every folder
// and file beneath it may be written (access(2), which sees the same). An update the helper
// could not write would otherwise be offered, fail and leave the old version without a word.

#include "core/common/result.h"

#include <filesystem>
#include <string_view>

namespace native_update {

// Starts every refusal of check_install_writable, so the screen can say it in its language.
inline constexpr std::string_view kInstallNotWritable = "INSTALL_NOT_WRITABLE:";

// Error: "INSTALL_NOT_WRITABLE: <path>: <system text>" for the first folder or file that
// cannot be written.
common::Status check_install_writable(const std::filesystem::path& install_root);

}  // namespace native_update
