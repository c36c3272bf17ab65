#pragma once
// Names the calling thread for debuggers and process listings. The station's threads are
// called "morvenkast-<role>"; the operating system keeps only 15 bytes, so the name is cut
// there (logs keep the full name).

#include <string_view>

namespace platform::thread {

void set_current_name(std::string_view name);

}  // namespace platform::thread
