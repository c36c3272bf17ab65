/*
 * Walks a JPEG byte stream marker by marker and counts its start-of-scan segments without decoding
 * pictures. Segments are skipped by their length field, and after each scan header the
 * entropy-coded bytes are searched for the next real marker.
 */
#include "native/native_raster/jpeg_scans.h"

namespace native_raster {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kTemporary = 0x01;

bool restart(std::uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

}  // namespace

std::size_t jpeg_scan_count(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    if (n < 4 || bytes[0] != kMarker || bytes[1] != kStartOfImage) return 0;
    std::size_t scans = 0;
    std::size_t i = 2;
    while (i + 1 < n) {
        // A decoder skips anything between segments until the next marker, fill bytes too.
        if (bytes[i] != kMarker || bytes[i + 1] == kMarker) {
            ++i;
            continue;
        }
        const std::uint8_t code = bytes[i + 1];
        if (code == kEndOfImage) break;
        // These markers stand alone, with no length field to read after them.
        if (code == 0x00 || code == kTemporary || restart(code)) {
            i += 2;
            continue;
        }
        // A header cut off before its length ends the count, so this segment is not counted.
        if (i + 3 >= n) break;
        // Big-endian, and it includes its own two bytes: 00 0C is 12, so i moves 14 with the
        // marker.
        const std::size_t length = (std::size_t{bytes[i + 2]} << 8) | bytes[i + 3];
        i += 2 + length;
        if (code != kStartOfScan) continue;
        ++scans;
        // The scan's entropy-coded data runs to the next marker proper.
        while (i + 1 < n && !(bytes[i] == kMarker && bytes[i + 1] != 0x00 &&
                              bytes[i + 1] != kMarker && !restart(bytes[i + 1]))) {
            ++i;
        }
    }
    return scans;
}

}  // namespace native_raster
