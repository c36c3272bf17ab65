#include "platform/memory/memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The allocator's thresholds are one per process: this mirrors the trim threshold the process
// chose, which a give-back restores after lowering it for a moment.
std::atomic<int>& chosen_trim_threshold() {
    static std::atomic<int> threshold{kTrimThreshold};
    return threshold;
}

std::once_flag& thresholds_set() {
    static std::once_flag set;
    return set;
}

// One thread at a time changes the trim threshold.
std::mutex& trimming() {
    static std::mutex mutex;
    return mutex;
}

void set_thresholds() {
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, chosen_trim_threshold().load());
}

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
    // Whoever gives back first sets the thresholds, unless the process chose its trimming
    // before.
    std::call_once(thresholds_set(), set_thresholds);
    const std::lock_guard lock(trimming());
    // The free pages inside every arena and the top of the main one; malloc_trim leaves the
    // top of a worker's arena, which a free in that arena trims once the threshold allows.
    malloc_trim(0);
    mallopt(M_TRIM_THRESHOLD, 0);
    void* volatile block = std::malloc(kTrimmingBlockBytes);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, chosen_trim_threshold().load());
}

void trim_arena_tops_past(std::size_t bytes) {
    const std::lock_guard lock(trimming());
    chosen_trim_threshold().store(
        static_cast<int>(std::min(bytes, static_cast<std::size_t>(kTrimThreshold))));
    std::call_once(thresholds_set(), set_thresholds);
    mallopt(M_TRIM_THRESHOLD, chosen_trim_threshold().load());
}

GiveBackPastGrowth::GiveBackPastGrowth(std::uint64_t growth)
    : growth_(growth), mark_(resident_bytes()) {}

void GiveBackPastGrowth::after_work(bool large) {
    const std::uint64_t now = resident_bytes();
    // The mark follows the process down, so what is kept free is measured from the least it
    // held since the last give-back. Two threads racing here only give back once more.
    if (now < mark_.load()) mark_.store(now);
    if (!large && now < mark_.load() + growth_) return;
    give_back_free_memory();
    mark_.store(resident_bytes());
}

}  // namespace platform::memory
