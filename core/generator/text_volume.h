#pragma once
// How much text a label's placeholders may make. A template from the station server may repeat
// a long value by placeholders in every element; filled, its texts could run to gigabytes,
// and analysing and writing them would hold the print road for many seconds before any
// answer. No print job holds more than kMaxGeneratedBytes, so once a label's filled texts
// and barcode values together pass that, it is refused at the element where they do.

#include "core/common/result.h"
#include "core/generator/config.h"

namespace generator {

// Fills the texts and barcode values in element order, keeping none of them. Error: "<type>
// <id> takes the label's texts past 16777216 bytes once their placeholders are filled".
common::Status check_filled_text_volume(const PreparedGeneration& prepared);

}  // namespace generator
