#pragma once
// "runtime-selector.log" in "<application data>/morvenkast-desktop/logs": one line per UI
// runtime decision, "<Unix seconds> <message>", written by both station programs (both append,
// neither locks). It ignores MORVENKAST_DATA_DIR on purpose: both programs must find it before
// either has read any setting. Writing it never fails the start-up.

#include <filesystem>
#include <optional>
#include <string_view>

namespace selector_log {

// The log file's path, or nothing when the application-data folder is unknown.
std::optional<std::filesystem::path> selector_log_path();

// Appends one line; carriage returns and line feeds in `message` become blanks. Never fails.
void append_selector_log(std::string_view message);

}  // namespace selector_log
