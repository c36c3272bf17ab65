/*
 * Builds one PWG raster document in memory from a list of one-bit page images. For each image it
 * sizes a sheet, fills a CUPS page header, scales the image into a one-bit page buffer and passes
 * both to libcups. The encoded bytes come back through a write callback that appends them to the
 * output vector. The stream has to be closed before that vector is complete.
 */
#include "platform/spooler/pwg_raster.h"

#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::spooler {

namespace {

// The context pointer is the output vector. Returning the full count tells libcups that the whole
// write succeeded.
ssize_t append_raster_bytes(void* ctx, unsigned char* buffer, size_t bytes) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
    out->insert(out->end(), buffer, buffer + bytes);
    return static_cast<ssize_t>(bytes);
}

struct RasterCloser {
    void operator()(cups_raster_t* r) const { cupsRasterClose(r); }
};

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 of the row with mask
// 0x20. A position past the end of the rows reads as white, so short image data leaves the rest
// blank.
bool source_bit(const PageImage& image, std::size_t row_bytes, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = static_cast<std::size_t>(y) * row_bytes + x / 8;
    return at < image.rows.size() && (image.rows[at] & (0x80u >> (x % 8)));
}

// One page of packed rows, white where nothing is drawn.
std::vector<std::uint8_t> render_page(const PageImage& image, int page_w, int page_h, int left,
                                      int top) {
    // Rows are padded to whole bytes, so 10 dots take 2 bytes.
    const std::size_t line = (static_cast<std::size_t>(page_w) + 7) / 8;
    std::vector<std::uint8_t> pixels(line * static_cast<std::size_t>(page_h), 0);
    const std::size_t row_bytes = (static_cast<std::size_t>(image.width) + 7) / 8;
    if (image.width == 0 || image.height == 0 || image.draw_width <= 0 || image.draw_height <= 0)
        return pixels;
    for (int dy = 0; dy < image.draw_height; ++dy) {
        const long py = static_cast<long>(top) + image.y + dy;
        // Parts of the image that fall off the sheet are clipped, which also keeps the buffer
        // index in range.
        if (py < 0 || py >= page_h) continue;
        // Picks the source row by rounding down: 100 rows drawn 300 high map dy = 299 to row 99,
        // so the result stays below the image height. The product is 64-bit so that it cannot
        // wrap.
        const auto sy = static_cast<std::uint32_t>(static_cast<std::uint64_t>(dy) * image.height /
                                                   static_cast<std::uint64_t>(image.draw_height));
        for (int dx = 0; dx < image.draw_width; ++dx) {
            const long px = static_cast<long>(left) + image.x + dx;
            if (px < 0 || px >= page_w) continue;
            const auto sx =
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(dx) * image.width /
                                           static_cast<std::uint64_t>(image.draw_width));
            if (source_bit(image, row_bytes, sx, sy))
                pixels[static_cast<std::size_t>(py) * line + static_cast<std::size_t>(px) / 8] |=
                    static_cast<std::uint8_t>(0x80u >> (px % 8));
        }
    }
    return pixels;
}

}  // namespace

SpoolResult<std::vector<std::uint8_t>> pwg_raster_document(const PrinterAttributes& printer,
                                                           const std::vector<PageImage>& pages) {
    const int dpi_x = printer.dpi_x > 0 ? printer.dpi_x : kAssumedDpi;
    const int dpi_y = printer.dpi_y > 0 ? printer.dpi_y : kAssumedDpi;
    // Declared before the stream, so it is destroyed after it: closing on an early return may
    // still append here.
    std::vector<std::uint8_t> out;
    std::unique_ptr<cups_raster_t, RasterCloser> raster(
        cupsRasterOpenIO(append_raster_bytes, &out, CUPS_RASTER_WRITE_PWG));
    if (!raster) return std::unexpected(SpoolError{"StretchDIBits", cupsRasterErrorString()});
    for (const auto& image : pages) {
        const int left = std::max(0, printer.offset_x), top = std::max(0, printer.offset_y);
        // The sheet grows to fit the drawing: a page width of 576 with an image at x = 500 drawn
        // 200 wide and no offset becomes 700.
        const int page_w = std::max<long>(printer.page_width,
                                          static_cast<long>(left) + image.x + image.draw_width);
        const int page_h = std::max<long>(printer.page_height,
                                          static_cast<long>(top) + image.y + image.draw_height);
        if (page_w <= 0 || page_h <= 0)
            return std::unexpected(SpoolError{"StretchDIBits", "the page is empty"});
        // Sheet size in hundredths of a millimetre, as PWG media are measured.
        const int width_hmm = static_cast<int>(std::lround(page_w * 2540.0 / dpi_x));
        // 1218 dots at 203 dpi give 15240, which is 6 inches.
        const int length_hmm = static_cast<int>(std::lround(page_h * 2540.0 / dpi_y));
        cups_page_header2_t header;
        if (!cupsRasterInitPWGHeader(&header, pwgMediaForSize(width_hmm, length_hmm), "black_1",
                                     dpi_x, dpi_y, "one-sided", nullptr))
            return std::unexpected(SpoolError{"StretchDIBits", cupsRasterErrorString()});
        // The sheet in whole dots exactly as drawn, not as rounded through millimetres.
        header.cupsWidth = static_cast<unsigned>(page_w);
        header.cupsHeight = static_cast<unsigned>(page_h);
        // Must equal the row size render_page uses, since libcups splits the pixel buffer into
        // rows by this value.
        header.cupsBytesPerLine = (header.cupsWidth + 7) / 8;
        const auto pixels = render_page(image, page_w, page_h, left, top);
        if (!cupsRasterWriteHeader2(raster.get(), &header) ||
            cupsRasterWritePixels(raster.get(), const_cast<unsigned char*>(pixels.data()),
                                  static_cast<unsigned>(pixels.size())) != pixels.size())
            return std::unexpected(SpoolError{"StretchDIBits", cupsRasterErrorString()});
    }
    raster.reset();  // flushes the last page
    return out;
}

}  // namespace platform::spooler
