#pragma once
// Read-only access to an update package's ZIP archive (libzip). Only stored entries without
// encryption are read; the CRC-32 of every entry is checked as its last bytes are read.

#include "core/common/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct zip;

namespace native_update {

struct ZipEntryInfo {
    std::string name;  // as stored, converted to UTF-8 where the archive used another code page
    std::uint64_t size = 0;  // uncompressed size as the archive records it
    bool executable = false;  // a Unix-made entry with an execute bit in its mode
};

class ZipArchive {
  public:
    // The bytes must outlive the archive. Error: the reader's text.
    static common::Result<ZipArchive> open_buffer(std::string_view bytes);
    // Takes ownership of `fd` whether or not the archive opens. Error: the reader's text.
    static common::Result<ZipArchive> open_fd(int fd);

    std::uint64_t entry_count() const;
    common::Result<ZipEntryInfo> entry(std::uint64_t index) const;
    // Exact, case-sensitive lookup of a full entry name; the reader's not-found text otherwise.
    common::Result<std::uint64_t> locate(std::string_view name) const;
    // Streams the entry's bytes to `sink` in pieces; refuses compressed or encrypted entries
    // and reports a CRC mismatch, all with the reader's texts.
    common::Status read(std::uint64_t index,
                        const std::function<common::Status(std::string_view)>& sink) const;

  private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    std::unique_ptr<zip, Closer> archive_;
};

}  // namespace native_update
