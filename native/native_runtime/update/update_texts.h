#pragma once
// How the update screen shows the update client's state: a snapshot copied into the root
// properties, package sizes as operator text, and technical update errors turned into advice
// the operator can act on (web addresses of the feed are never shown). UI thread only.

#include "native/native_update/startup.h"
#include "native/weighing/root_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace native_runtime {

// "—" for 0, whole KiB below 1 MiB ("2 КБ"), MiB with one decimal from there ("5.5 МБ").
std::string size_text(std::uint64_t bytes);

// received × 100 / total, at most 100; 0 for an unknown total.
int progress_percent(std::uint64_t received, std::uint64_t total);

// Advice for errors of the feed request and the package download, in the window's language;
// other texts as they are, with every web address replaced by "[адрес сервера скрыт]" (in the
// window's language).
QString update_error_text(const weighing::RootState& root, std::string_view error);

void update_screen_texts(weighing::RootState& root, const native_update::UpdaterSnapshot& snapshot);

// One chunk of a running download.
void show_download_progress(weighing::RootState& root, std::uint64_t received, std::uint64_t total);

}  // namespace native_runtime
