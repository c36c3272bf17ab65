#pragma once
// Driver pages as a PWG raster document (image/pwg-raster, 1-bit black), the form CUPS filters
// for any driver and raw queues pass through to printers that read it.

#include "platform/spooler/spooler.h"

namespace platform::spooler {

// The resolution written when CUPS does not say one: the common label printer's.
inline constexpr int kAssumedDpi = 203;

// Each page is the printer's sheet when CUPS knows it, grown to hold the drawing otherwise;
// the image is scaled (nearest dot) into its rectangle, measured from the printable area.
SpoolResult<std::vector<std::uint8_t>> pwg_raster_document(const PrinterAttributes& printer,
                                                           const std::vector<PageImage>& pages);

}  // namespace platform::spooler
