/*
 * Measures resident memory at construction and trims free memory at destruction after refusal or
 * large growth.
 */
#include "native/native_raster/memory.h"

namespace native_raster {

GiveBackWhatALabelTook::GiveBackWhatALabelTook() : before_(resident_bytes()) {}

GiveBackWhatALabelTook::~GiveBackWhatALabelTook() {
    if (refused_ || resident_bytes() >= before_ + kLabelGrowthGivenBack) give_back_free_memory();
}

}  // namespace native_raster
