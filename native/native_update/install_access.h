#pragma once
// Whether this station can replace its own files, asked before an update stages anything: the
// install folder takes a new file (a real write, which the owner, the mode bits, a read-only
// mount and an immutable flag all answer for the user the station runs as), and every folder
// and file beneath it may be written (access(2), which sees the same). An update the helper
// could not write would otherwise be offered, fail and leave the old version without a word.
// The folder is probed and walked by a process of its own (platform::fs::run_bounded_child): a
// folder on a file system that stops answering holds neither the caller nor the station's stop.

#include "core/common/result.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace native_update {

// Starts every refusal of check_install_writable, so the screen can say it in its language.
inline constexpr std::string_view kInstallNotWritable = "INSTALL_NOT_WRITABLE:";

// Starts the refusal of a check that the install folder's file system did not answer within
// platform::fs::kStickAnswerLimit: "INSTALL_NOT_ANSWERING: <install root>".
inline constexpr std::string_view kInstallNotAnswering = "INSTALL_NOT_ANSWERING:";

// Errors: "INSTALL_NOT_WRITABLE: <path>: <system text>" for the first folder or file that
// cannot be written; "INSTALL_NOT_ANSWERING: <install root>"; "check install folder <install
// root>: ..." ("the station is stopping" once `stopping`, which may be empty, answers true,
// "not done within 60 s", or the system's text).
common::Status check_install_writable(const std::filesystem::path& install_root,
                                      const std::function<bool()>& stopping = {});

}  // namespace native_update
