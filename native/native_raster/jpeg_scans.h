#pragma once
// The scans of a JPEG file. A progressive JPEG is decoded scan by scan, each pass going over
// the coefficients of the whole picture, so its decoding costs its scans times its pixels: a
// small file that repeats one cheap scan thousands of times takes minutes to decode.

#include <cstddef>
#include <cstdint>
#include <span>

namespace native_raster {

// The start-of-scan markers of a JPEG byte stream, read the way a decoder reads them: marker
// segments by their lengths, entropy-coded data up to the next marker that is neither a
// stuffed byte nor a restart. 0 for bytes that are no JPEG.
std::size_t jpeg_scan_count(std::span<const std::uint8_t> bytes);

}  // namespace native_raster
