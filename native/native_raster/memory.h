#pragma once
// Memory a label takes is given back to the system once the label is done with it. A label
// may take tens of megabytes for a short while (a decoded picture, the coverage of a glyph
// as large as the label) on whichever worker thread draws it. glibc raises its threshold for
// serving a block from its own mmap each time such a block is freed, after which blocks of
// that size come from the thread's arena, whose top is never given back (malloc_trim trims
// only the main arena's top): a station that drew a few such labels on its workers held
// hundreds of megabytes it no longer used.

namespace native_raster {

// Serves every block of a megabyte or more from a mapping of its own, given back when freed,
// for the whole process and from the first call on (later calls do nothing).
void return_large_blocks_when_freed();

// Gives back the free pages of every arena; called after a refused label, which may have
// taken much before it was refused.
void give_back_free_memory();

}  // namespace native_raster
