#pragma once
// Runs a piece of a test in a child process under an I/O fault the test process itself must
// not suffer: a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so writes past it fail
// with EFBIG the way they fail on a full disk), or without the root user's right to write
// into folders that forbid it. The child answers one text, which the parent gets back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace support {

struct IoFault {
    std::optional<std::uint64_t> file_size_limit;  // bytes any file may grow to
    // A folder no new entry may be made in while the child runs (as "nobody" when the test
    // runs as root, who would ignore the folder's mode).
    std::optional<std::filesystem::path> read_only_folder;
};

// The text `body` returned in the child, or "child failed: ..." when the child did not
// answer. Single-threaded test code only (the child is a fork).
std::string run_with_io_fault(const IoFault& fault, const std::function<std::string()>& body);

}  // namespace support
