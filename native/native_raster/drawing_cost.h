#pragma once
// What each kind of drawing costs from the label's one allowance (kLabelWorkBudget), in the
// unit of font/work_budget.h: the time to cover one dot of a glyph. Every element kind pays
// for the work it is about to do before doing it, so a label is refused as soon as the next
// piece of work would pass the allowance, whatever mixture of elements the template holds.
// The prices follow measured times on a station: a unit is a few nanoseconds, and a price is
// set so that spending the whole allowance on any one kind takes no longer than spending it
// on lettering.

#include "native/native_raster/font/work_budget.h"

#include "core/json/strict.h"

#include <cstdint>
#include <string_view>

namespace native_raster {

// Reading an element's members, checking its placement and dispatching it.
inline constexpr std::uint64_t kElementWork = 1024;

// Setting whole bytes of a row (eight dots at a time): one unit per byte touched.
inline constexpr std::uint64_t kFillWorkPerByte = 1;

// Drawing a box of dots (a picture or a barcode) into its own bitmap and placing it turned on
// the label, dot by dot: per dot of the part that shows.
inline constexpr std::uint64_t kBoxWorkPerDot = 2;

// An embedded picture: finding it among those this label already decoded costs per byte of
// its source; decoding it the first time costs per source byte (base64 and the file format)
// and per pixel (the decoder and the black-or-white reading of every pixel).
inline constexpr std::uint64_t kPictureLookupBytesPerUnit = 4;
inline constexpr std::uint64_t kPictureWorkPerSourceByte = 2;
inline constexpr std::uint64_t kPictureWorkPerPixel = 6;
// A progressive JPEG is decoded scan by scan, each scan over the whole picture: every scan
// past the first costs a fixed part and a part per pixel.
inline constexpr std::uint64_t kPictureWorkPerScan = 1024;
inline constexpr std::uint64_t kPictureWorkPerScanPixel = 1;

// Encoding a barcode symbol: a fixed part and a part per byte of its value (a large
// two-dimensional symbol is encoded several times over to choose its mask).
inline constexpr std::uint64_t kBarcodeWork = 8192;
inline constexpr std::uint64_t kBarcodeWorkPerByte = 1024;

// A table's label-data rows: taking each row, the bytes of its sort or group key, and a cell
// whose column key is found only by comparing every key of the row lower-cased.
inline constexpr std::uint64_t kTableWorkPerRow = 256;
inline constexpr std::uint64_t kTableWorkPerSortByte = 16;
inline constexpr std::uint64_t kTableWorkPerKeyCompared = 64;
// Laying out one column of a table (its share, its title and its border), paid for every
// column before any is laid out.
inline constexpr std::uint64_t kTableWorkPerColumn = 8192;

// Filling placeholders reads every key of the label data lower-cased.
inline constexpr std::uint64_t kPlaceholderWorkPerKey = 64;

inline std::uint64_t placeholder_work(std::string_view text, const json::Json& data) {
    if (text.find("{{") == std::string_view::npos || !data.is_object()) return 0;
    return kPlaceholderWorkPerKey * data.size();
}

}  // namespace native_raster
