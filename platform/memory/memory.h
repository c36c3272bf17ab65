#pragma once
// Memory that a large piece of work took is given back to the system once the work is done with
// it. A label or a large document may take tens or hundreds of megabytes for a short while (a
// decoded picture, the parsed form of a document and its copies); freed, that memory stays with
// the allocator (its bins and the worker's arena) until it is trimmed. Trimming after every small
// piece of work would hand back and fault in again the pages the next one reuses, and a lower
// threshold for serving blocks from their own mappings makes every large allocation fault its
// pages anew, so neither is done: callers trim once what grew much is released.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::memory {

// The process's resident memory as the system counts it, in bytes (0 when it cannot be read).
std::uint64_t resident_bytes();

// Gives back the free pages of every arena and the top of the calling thread's own (the one
// that did the work). The first call fixes the allocator's thresholds for the whole process
// where glibc's own raising of them ends (blocks of 32 MiB or more from a mapping of their
// own, an arena's top kept up to 64 MiB unless the process chose less), which trimming a
// worker's arena top needs.
void give_back_free_memory();

// For a process whose threads each may take and free tens of megabytes now and then (a server
// answering on a pool of threads): an arena's free top past `bytes` goes back to the system at
// the free that makes it, in whichever thread's arena, instead of staying with the allocator up
// to 64 MiB per arena. Blocks are served as give_back_free_memory serves them; it keeps this
// choice. Set once at the start, before the threads begin their work.
void trim_arena_tops_past(std::size_t bytes);

// Gives back once the process has grown `growth` bytes past the least it held since the last
// give-back (or since made), for a server whose requests are each small to look at but may take
// much to answer: a small label document that asks for a wide table, a picture that decodes to
// megabytes. A give-back moves the mark to what the process still holds, so memory that stays
// in use is not trimmed again and again. Any thread.
class GiveBackPastGrowth {
  public:
    explicit GiveBackPastGrowth(std::uint64_t growth);
    // After a piece of work: gives back when the process grew past the mark, or at once when
    // the work was large in itself (`large`).
    void after_work(bool large = false);

  private:
    std::uint64_t growth_;
    std::atomic<std::uint64_t> mark_;
};

}  // namespace platform::memory
