#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/elements.h"
#include "native/native_raster/jpeg_scans.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/picture_cache.h"
#include "native/native_raster/unicode.h"

#include "core/encoding/base64.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace native_raster {

namespace {

constexpr std::size_t kMaxBase64Chars = 11184820;
constexpr std::size_t kMaxDecodedBytes = 8388608;
constexpr int kMaxDecoderSide = 8192;
constexpr int kDecoderAllocationMegabytes = 64;
constexpr std::int64_t kMaxPicturePixels = 16000000;

bool is_blank(const std::string& text) {
    return trim_unicode(text).empty();
}

Result<std::vector<std::uint8_t>> embedded_bytes(std::string_view source) {
    const std::string trimmed = trim_unicode(source);
    std::string_view payload = trimmed;
    if (payload.starts_with("data:")) {
        const std::size_t comma = payload.find(',');
        if (comma == std::string_view::npos) {
            return common::fail("embedded image data URI has no comma");
        }
        if (ascii_lower(payload.substr(0, comma)).find(";base64") == std::string::npos) {
            return common::fail("embedded image data URI must use base64");
        }
        payload.remove_prefix(comma + 1);
    } else if (payload.find("://") != std::string_view::npos || payload.starts_with("file:") ||
               payload.starts_with("blob:")) {
        // Rendering never reaches for a file or the network: the picture travels in the label.
        return common::fail("native image source must be embedded base64 data");
    }
    const std::string base64 = strip_unicode_space(payload);
    if (base64.empty() || base64.size() > kMaxBase64Chars) {
        return common::fail("embedded image source must contain 1.." +
                            std::to_string(kMaxBase64Chars) + " base64 characters");
    }
    auto bytes = encoding::base64_decode(base64);
    if (!bytes) return common::fail("decode embedded image base64", bytes.error());
    if (bytes->empty() || bytes->size() > kMaxDecodedBytes) {
        return common::fail("embedded image must contain 1.." + std::to_string(kMaxDecodedBytes) +
                            " decoded bytes");
    }
    return bytes;
}

// The decoded picture, or nullopt when the label's budget cannot pay for its pixels (then it
// is not decoded at all when its header tells its size).
Result<std::optional<QImage>> decode_picture(const std::vector<std::uint8_t>& bytes,
                                             font::WorkBudget* budget) {
    // Qt keeps the reader's allocation ceiling per process; every caller wants the same one.
    static std::once_flag limit_once;
    std::call_once(limit_once,
                   [] { QImageReader::setAllocationLimit(kDecoderAllocationMegabytes); });
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return common::fail("detect embedded image format", buffer.errorString().toStdString());
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" &&
        format != "webp" && format != "bmp") {
        return common::fail("decode embedded image",
                            format.isEmpty() ? "unsupported or unrecognised image format"
                                             : "unsupported image format " + format.toStdString());
    }
    // The header's size bounds what the decoder allocates, so it is checked before decoding.
    const QSize claimed = reader.size();
    if (claimed.isValid() &&
        (claimed.width() > kMaxDecoderSide || claimed.height() > kMaxDecoderSide)) {
        return common::fail("decode embedded image",
                            "image size " + std::to_string(claimed.width()) + "x" +
                                std::to_string(claimed.height()) +
                                " exceeds the decoder limit of " + std::to_string(kMaxDecoderSide) +
                                " per side");
    }
    // Paid for before decoding, up to the most pixels a picture may have: a header claiming
    // more is refused by the decoder's ceiling or the pixel limit, with their own reasons.
    const auto pixel_work = [](QSize size) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
        return std::min<std::uint64_t>(pixels, kMaxPicturePixels) * kPictureWorkPerPixel;
    };
    const bool paid_ahead = claimed.isValid();
    if (paid_ahead && !font::spend(budget, pixel_work(claimed))) return std::nullopt;
    // A progressive JPEG goes over its pixels once per scan: every scan past the first pays
    // again, before any is decoded (for the most pixels a picture may have when the header
    // tells no size).
    if (format == "jpeg" || format == "jpg") {
        const std::uint64_t scans = jpeg_scan_count(bytes);
        const std::uint64_t pixels =
            paid_ahead ? std::min<std::uint64_t>(static_cast<std::uint64_t>(claimed.width()) *
                                                     static_cast<std::uint64_t>(claimed.height()),
                                                 kMaxPicturePixels)
                       : kMaxPicturePixels;
        if (scans > 1 && !font::spend(budget, (scans - 1) * (kPictureWorkPerScan +
                                                             pixels * kPictureWorkPerScanPixel)))
            return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image)) {
        return common::fail("decode embedded image", reader.errorString().toStdString());
    }
    if (image.width() > kMaxDecoderSide || image.height() > kMaxDecoderSide) {
        return common::fail("decode embedded image", "image size exceeds the decoder limit of " +
                                                         std::to_string(kMaxDecoderSide) +
                                                         " per side");
    }
    const std::int64_t pixels = std::int64_t{image.width()} * image.height();
    if (pixels <= 0 || pixels > kMaxPicturePixels) {
        return common::fail("embedded image dimensions " + std::to_string(image.width()) + "x" +
                            std::to_string(image.height()) + " exceed the " +
                            std::to_string(kMaxPicturePixels) + "-pixel limit");
    }
    // A picture larger than its header said pays for the difference.
    const std::uint64_t paid = paid_ahead ? pixel_work(claimed) : 0;
    if (pixel_work(image.size()) > paid && !font::spend(budget, pixel_work(image.size()) - paid))
        return std::nullopt;
    return std::optional<QImage>(std::move(image));
}

// A picture pixel prints black when it is visible enough and dark enough; colour is not
// weighted by alpha.
bool is_black(QRgb pixel) {
    if (qAlpha(pixel) <= 32) return false;
    const float luminance =
        (static_cast<float>(qRed(pixel)) * 0.299f + static_cast<float>(qGreen(pixel)) * 0.587f) +
        static_cast<float>(qBlue(pixel)) * 0.114f;
    return luminance < 180.0f;
}

// The black-or-white reading of every pixel; the picture itself can then be let go.
PictureMask mask_of(const QImage& image) {
    PictureMask mask;
    mask.width = image.width();
    mask.height = image.height();
    mask.bytes_per_row = static_cast<std::uint64_t>(mask.width + 7) / 8;
    mask.bits.assign(mask.bytes_per_row * static_cast<std::uint64_t>(mask.height), 0);
    // The two plain 32-bit formats are read straight from their rows, as QImage::pixel reads
    // them; any other format through QImage::pixel.
    const QImage::Format format = image.format();
    const bool opaque = format == QImage::Format_RGB32;
    const bool direct = opaque || format == QImage::Format_ARGB32;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* bits = mask.bits.data() + static_cast<std::uint64_t>(y) * mask.bytes_per_row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = !direct  ? image.pixel(x, y)
                               : opaque ? line[x] | 0xFF000000u
                                        : line[x];
            if (is_black(pixel)) bits[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return mask;
}

// The picture of `source` as this label has it: found among those it decoded, or decoded and
// kept. Nullptr when the budget cannot pay for it.
Result<const PictureMask*> label_picture(BitmapView& bitmap, std::string_view source,
                                         PictureMask& scratch) {
    if (bitmap.pictures != nullptr) {
        if (!font::spend(bitmap.budget, source.size() / kPictureLookupBytesPerUnit)) return nullptr;
        if (const PictureMask* kept = bitmap.pictures->find(source)) return kept;
    }
    if (!font::spend(bitmap.budget, source.size() * kPictureWorkPerSourceByte)) return nullptr;
    auto bytes = embedded_bytes(source);
    if (!bytes) return std::unexpected(bytes.error());
    auto picture = decode_picture(*bytes, bitmap.budget);
    if (!picture) return std::unexpected(picture.error());
    if (!*picture) return nullptr;
    bytes->clear();
    bytes->shrink_to_fit();
    PictureMask mask = mask_of(**picture);
    picture->reset();
    if (bitmap.pictures != nullptr) return &bitmap.pictures->add(source, std::move(mask));
    scratch = std::move(mask);
    return &scratch;
}

}  // namespace

Status draw_image_element(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element) {
    if (const std::string* data = string_member(element, "imageData")) {
        if (is_blank(*data)) {
            return common::fail("image " + element_id(element) + " has no embedded source");
        }
        return draw_image(bitmap, ctx, element, *data, true);
    }
    if (const std::string* src = string_member(element, "src"); src && !is_blank(*src)) {
        return draw_image(bitmap, ctx, element, *src, true);
    }
    return common::fail("image " + element_id(element) + " has no embedded source");
}

Status draw_image(BitmapView& bitmap, const RasterContext& ctx, const json::Json& element,
                  std::string_view source, bool fit) {
    PictureMask scratch;
    const auto picture = label_picture(bitmap, source, scratch);
    if (!picture) return std::unexpected(picture.error());
    // The budget is spent; the rasteriser names this element.
    if (*picture == nullptr) return common::ok();
    const PictureMask& image = **picture;

    const auto placed = turned_element_box(element, ctx);
    if (!placed) return std::unexpected(placed.error());
    const auto [x, y, box_w, box_h, turns] = *placed;
    const std::int64_t pw = image.width;
    const std::int64_t ph = image.height;
    std::int64_t draw_w = box_w;
    std::int64_t draw_h = box_h;
    if (fit) {
        const double s = std::min(static_cast<double>(box_w) / static_cast<double>(pw),
                                  static_cast<double>(box_h) / static_cast<double>(ph));
        draw_w = std::max<std::int64_t>(1, round_to_i64(static_cast<double>(pw) * s));
        draw_h = std::max<std::int64_t>(1, round_to_i64(static_cast<double>(ph) * s));
    }
    const std::int64_t off_x = (box_w - draw_w) / 2;
    const std::int64_t off_y = (box_h - draw_h) / 2;

    // Only the part of the box that lands on the label is sampled: a box far larger than the
    // label costs no more than the label itself.
    const DotRect window = visible_box_window(bitmap, x, y, box_w, box_h, turns);
    const DotRect drawn{std::max(window.left, off_x), std::max(window.top, off_y),
                        std::min(window.right, off_x + draw_w),
                        std::min(window.bottom, off_y + draw_h)};
    if (drawn.right <= drawn.left || drawn.bottom <= drawn.top) return common::ok();
    const auto box_dots =
        static_cast<std::uint64_t>((drawn.right - drawn.left) * (drawn.bottom - drawn.top));
    if (!font::spend(bitmap.budget, box_dots * kBoxWorkPerDot)) return common::ok();
    OwnedBitmap box(static_cast<std::uint64_t>(drawn.right - drawn.left),
                    static_cast<std::uint64_t>(drawn.bottom - drawn.top));
    for (std::int64_t by = drawn.top; by < drawn.bottom; ++by) {
        const std::int64_t j = by - off_y;
        const int sy = static_cast<int>(std::min(ph - 1, j * ph / draw_h));
        for (std::int64_t bx = drawn.left; bx < drawn.right; ++bx) {
            const std::int64_t i = bx - off_x;
            const int sx = static_cast<int>(std::min(pw - 1, i * pw / draw_w));
            if (image.black(sx, sy)) set_dot(box.view, bx - drawn.left, by - drawn.top);
        }
    }
    blit_window(bitmap, x, y, box.view, drawn.left, drawn.top, box_w, box_h, turns);
    return common::ok();
}

}  // namespace native_raster
