#pragma once
// Memory a label took is given back to the system once the label is done with it
// (platform/memory): what grew much while a label was drawn is trimmed once the label and every
// copy made for it are released.

#include "platform/memory/memory.h"

#include <cstdint>

namespace native_raster {

using platform::memory::give_back_free_memory;
using platform::memory::resident_bytes;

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
