// Memory that large work freed goes back to the system: at an arena's top as it is freed, in a
// thread of its own as the station's servers answer, and inside an arena once the process grew
// past its mark. Read from the allocator's own accounts and the process's resident memory, with
// margins of many megabytes either way.
#include "platform/memory/memory.h"
#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// What the allocator holds from the system in all its arenas, free or not.
std::size_t arena_bytes() {
    return mallinfo2().arena;
}

// `count` blocks of `size` bytes, each written so that its pages are resident; the list is
// taken first, so that nothing else lies between them.
std::vector<void*> written_blocks(std::size_t count, std::size_t size) {
    std::vector<void*> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        void* block = std::malloc(size);
        std::memset(block, 1, size);
        blocks.push_back(block);
    }
    return blocks;
}

void free_all(std::vector<void*>& blocks) {
    for (void* block : blocks) std::free(block);
    blocks.clear();
}

TEST(ArenaTops, WhatAWorkerFreesAtItsArenaTopGoesBackAsItIsFreed) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator gives nothing back";
    // A 64 MiB top would stay; past 4 MiB it may not.
    platform::memory::trim_arena_tops_past(4 * kMiB);
    std::size_t before = 0, held = 0, after = 0;
    std::thread([&] {
        // The thread's arena exists before it is measured.
        std::free(std::malloc(64));
        before = arena_bytes();
        auto blocks = written_blocks(24, kMiB);
        held = arena_bytes();
        free_all(blocks);
        after = arena_bytes();
    }).join();
    ASSERT_GE(held, before + 20 * kMiB) << "the blocks came from the thread's arena";
    EXPECT_LT(after, before + 8 * kMiB)
        << "the arena kept " << (after - before) / kMiB << " MiB of what it freed";
}

TEST(ArenaTops, AGiveBackKeepsTheProcessChoice) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator gives nothing back";
    platform::memory::trim_arena_tops_past(4 * kMiB);
    // A give-back lowers the trim threshold for a moment and sets it back as the process chose.
    platform::memory::give_back_free_memory();
    std::size_t before = 0, after = 0;
    std::thread([&] {
        std::free(std::malloc(64));
        before = arena_bytes();
        auto blocks = written_blocks(24, kMiB);
        free_all(blocks);
        after = arena_bytes();
    }).join();
    EXPECT_LT(after, before + 8 * kMiB)
        << "the arena kept " << (after - before) / kMiB << " MiB of what it freed";
}

// 64 MiB freed inside the arena, in blocks between small ones still held, so none of it lies
// at the arena's top.
struct FreedInside {
    std::vector<void*> held;
    FreedInside() {
        constexpr std::size_t kBlocks = 2048;
        std::vector<void*> blocks;
        blocks.reserve(kBlocks);
        held.reserve(kBlocks);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            constexpr std::size_t kSize = 32 << 10;
            blocks.push_back(std::memset(std::malloc(kSize), 1, kSize));
            held.push_back(std::malloc(64));
        }
        free_all(blocks);
    }
    ~FreedInside() { free_all(held); }
};

TEST(GiveBackPastGrowth, GivesBackOnceTheProcessGrewPastItsMarkAndNotBefore) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator gives nothing back";
    using platform::memory::resident_bytes;
    {
        // Grown by less than the mark: what was freed stays with the allocator for the next
        // work, without a trim and the faults after it.
        platform::memory::GiveBackPastGrowth give_back(256 * kMiB);
        FreedInside freed;
        const std::uint64_t grown = resident_bytes();
        give_back.after_work();
        EXPECT_GT(resident_bytes() + 16 * kMiB, grown) << "given back below the mark";
        // Large work gives back whatever it grew.
        give_back.after_work(true);
        EXPECT_LT(resident_bytes() + 32 * kMiB, grown) << "large work kept what it freed";
    }
    {
        platform::memory::GiveBackPastGrowth give_back(8 * kMiB);
        FreedInside freed;
        const std::uint64_t grown = resident_bytes();
        give_back.after_work();
        EXPECT_LT(resident_bytes() + 32 * kMiB, grown) << "grown past the mark and kept";
    }
}

}  // namespace
