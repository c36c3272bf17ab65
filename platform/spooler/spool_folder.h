#pragma once
// The spool folder that stands in for CUPS where no spooler is wanted (see spooler.h for its
// layout). Internal to the spooler module.

#include "platform/spooler/spooler.h"

#include <optional>

namespace platform::spooler::folder {

struct Installed {
    std::filesystem::path folder;
    PrinterAttributes attrs;
    bool fail_open = false, fail_write = false;
    long write_limit = -1;
};

// The folder MORVENKAST_SPOOL_DIR names, when it is set and not empty.
std::optional<std::filesystem::path> configured_root();

std::vector<PrinterInfo> list(const std::filesystem::path& root);
SpoolResult<Installed> find(const std::filesystem::path& root, const std::string& name,
                            const char* step);
// Writes the bytes aside, then links them into place under the next free sequence number.
SpoolResult<void> publish(const std::filesystem::path& folder, const std::string& name,
                          const std::string& suffix, std::span<const std::uint8_t> bytes,
                          const char* step);
// The ".page.json" form of a driver document.
std::string page_document_json(const std::string& name, const std::vector<PageImage>& pages);

}  // namespace platform::spooler::folder
