#pragma once
// Unpacking a verified package into the transaction folder and replacing the program files
// behind a rollback record. The package bytes are the ones the verification read, so what is
// unpacked is exactly what was verified. Before the first program file changes, every file
// about to be overwritten is saved in "binary-backup" and "rollback.json" says how to undo
// the update; a failed replacement puts the saved files back at once.

#include "core/common/result.h"
#include "native/native_update/records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace maintenance {

inline constexpr std::uint64_t kMaxArchiveEntries = 512;
inline constexpr std::uint64_t kMaxUnpackedBytes = 536'870'912;  // 512 MiB of file content

struct ArchivePath {
    std::string path;  // normalised, components joined by "/"
    std::size_t components = 0;
    bool directory = false;
};

// Entry names are split on "/" and "\"; a NUL, a root, a drive prefix or a ".." that climbs
// above the top is refused with "unsafe ZIP path <name>"; "." and ".." are resolved.
common::Result<ArchivePath> normalize_archive_path(std::string_view name);

// Errors: the metadata check's texts, "open ZIP: ", "invalid archive entry count", "unsafe ZIP
// path <name>", the reader's texts, "unpacked archive exceeds limits", "package does not
// contain launch executable", the system's text, or the publish's text after the saved files
// were put back.
common::Result<native_update::Rollback> unpack_and_replace(const native_update::ApplyPlan& plan,
                                                           std::string_view package_bytes);

}  // namespace maintenance
