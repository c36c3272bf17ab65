#include "native/native_raster/memory.h"

#include <malloc.h>

#include <mutex>

namespace native_raster {

namespace {

constexpr int kLargeBlockBytes = 1 << 20;

}  // namespace

void return_large_blocks_when_freed() {
    // The allocator's threshold is one per process; every caller wants the same one.
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); });
}

void give_back_free_memory() {
    malloc_trim(0);
}

}  // namespace native_raster
