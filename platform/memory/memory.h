#pragma once
// Memory that a large piece of work took is given back to the system once the work is done with
// it. A label or a large document may take tens or hundreds of megabytes for a short while (a
// decoded picture, the parsed form of a document and its copies); freed, that memory stays with
// the allocator (its bins and the worker's arena) until it is trimmed. Trimming after every small
// piece of work would hand back and fault in again the pages the next one reuses, and a lower
// threshold for serving blocks from their own mappings makes every large allocation fault its
// pages anew, so neither is done: callers trim once what grew much is released.

#include <cstdint>

namespace platform::memory {

// The process's resident memory as the system counts it, in bytes (0 when it cannot be read).
std::uint64_t resident_bytes();

// Gives back the free pages of every arena and the top of the calling thread's own (the one
// that did the work). The first call fixes the allocator's thresholds for the whole process
// where glibc's own raising of them ends (blocks of 32 MiB or more from a mapping of their
// own, an arena's top kept up to 64 MiB), which trimming a worker's arena top needs.
void give_back_free_memory();

}  // namespace platform::memory
