#pragma once
// Memory a label took is given back to the system once the label is done with it. A label
// may take tens or hundreds of megabytes for a short while (a decoded picture, the coverage of
// a glyph as large as the label, the copies of a large document or its data); freed, that
// memory stays with the allocator (its bins and the worker's arena) until it is trimmed.
// Trimming after every label would hand back and fault in again the pages an ordinary label
// reuses, and a lower threshold for serving blocks from their own mappings makes every large
// allocation fault its pages anew, so neither is done: what grew much while a label was
// drawn is trimmed once the label and every copy made for it are released.

#include <cstdint>

namespace native_raster {

// The process's resident memory as the system counts it, in bytes (0 when it cannot be read).
std::uint64_t resident_bytes();

// Gives back the free pages of every arena and the top of the calling thread's own (the one
// that drew the label). The first call fixes the allocator's thresholds for the whole process
// where glibc's own raising of them ends (blocks of 32 MiB or more from a mapping of their
// own, an arena's top kept up to 64 MiB), which trimming a worker's arena top needs.
void give_back_free_memory();

// Growth of the resident memory over one label past which what the label freed is given back:
// well below what a refused or hostile label may leave behind, well above what an ordinary
// label takes.
inline constexpr std::uint64_t kLabelGrowthGivenBack = std::uint64_t{8} << 20;

// Notes the resident memory when made and gives back the free pages when it ends if the label
// was refused (it may have taken much before it was) or the resident memory grew by
// kLabelGrowthGivenBack or more meanwhile. Made before the label's document, data and their
// copies, so that it ends after they are released.
class GiveBackWhatALabelTook {
  public:
    GiveBackWhatALabelTook();
    ~GiveBackWhatALabelTook();
    GiveBackWhatALabelTook(const GiveBackWhatALabelTook&) = delete;
    GiveBackWhatALabelTook& operator=(const GiveBackWhatALabelTook&) = delete;

    void label_refused() { refused_ = true; }

  private:
    std::uint64_t before_;
    bool refused_ = false;
};

}  // namespace native_raster
