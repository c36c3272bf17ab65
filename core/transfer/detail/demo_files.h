#pragma once
// What the demo-data mode's two halves share: the bounded read of a data file and the import
// of the demo's own catalogue and identity.

#include "core/common/result.h"
#include "core/persisted/state.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace transfer {

// The whole file, refused when it is not a regular file or is larger than `limit` bytes.
common::Result<std::string> demo_read_file(const std::filesystem::path& path, std::uint64_t limit);

// Removes "identity.json" and imports the demo document (identity lock waived); answers the
// catalogue rows it brought.
common::Result<std::uint64_t> import_demo_document(const persisted::PersistedState& state,
                                                   std::string_view client_version);

}  // namespace transfer
