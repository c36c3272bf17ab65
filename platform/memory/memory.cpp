#include "platform/memory/memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

namespace platform::memory {

namespace {

// glibc raises its threshold for serving a block from a mapping of its own each time such a
// block is freed, up to 32 MiB, and keeps the top of an arena up to twice that. Trimming the
// top of a worker's arena needs a lower trim threshold for a moment, and setting any threshold
// stops the raising wherever it stands (at 128 KiB, every larger block would be mapped and its
// pages faulted anew); so both are set to where glibc's own raising ends, as they stand in a
// station that has drawn one large picture, and every block is served as it would be then.
constexpr int kMapThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kMapThreshold;
// Freeing a block of 64 KiB or more in a worker's arena trims the top of that arena.
constexpr std::size_t kTrimmingBlockBytes = std::size_t{128} << 10;

}  // namespace

std::uint64_t resident_bytes() {
    // Read before and after every label: the file is opened once and read again from its start
    // (its numbers are made anew on every read), a quarter of the cost of opening it each time.
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) return 0;
    char text[128];
    const ssize_t read = ::pread(statm, text, sizeof text, 0);
    if (read <= 0) return 0;
    const char* const end = text + read;
    // The second number is the resident size in pages.
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    auto parsed = std::from_chars(text, end, size);
    if (parsed.ec != std::errc{} || parsed.ptr == end) return 0;
    parsed = std::from_chars(parsed.ptr + 1, end, resident);
    if (parsed.ec != std::errc{}) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return resident * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

void give_back_free_memory() {
    // The thresholds are one per process: whoever gives back first sets them, and one thread
    // at a time lowers the trim threshold.
    static std::once_flag thresholds_set;
    static std::mutex trimming;
    std::call_once(thresholds_set, [] {
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    });
    const std::lock_guard lock(trimming);
    // The free pages inside every arena and the top of the main one; malloc_trim leaves the
    // top of a worker's arena, which a free in that arena trims once the threshold allows.
    malloc_trim(0);
    mallopt(M_TRIM_THRESHOLD, 0);
    void* volatile block = std::malloc(kTrimmingBlockBytes);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace platform::memory
