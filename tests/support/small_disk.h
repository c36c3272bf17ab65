#pragma once
// A small file system of its own for a test's data folder (a tmpfs mounted on a fresh
// folder), and a filler file that leaves exactly as many bytes free as the test asks for: the
// station then meets a full disk as it would on a real one. Mounting needs the root user's
// right to mount; without it the disk is not made and `why_not()` says why, so the test can
// skip with that reason.

#include <cstdint>
#include <filesystem>
#include <string>

namespace support {

class SmallDisk {
  public:
    // Mounts a tmpfs of `bytes` on <parent>/disk.
    SmallDisk(const std::filesystem::path& parent, std::uint64_t bytes);
    ~SmallDisk();  // lazy unmount, so files still open do not keep it
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool made() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return path_; }

    std::uint64_t free_bytes() const;
    // Grows or shrinks the filler file ".filler" until `bytes` (rounded down to the block
    // size) stay free; 0 fills every block.
    void leave_free(std::uint64_t bytes);
    // Removes the filler.
    void free_all();

  private:
    std::filesystem::path path_;
    std::string why_not_;
};

}  // namespace support
