#pragma once
// The worst label templates of each element kind that the document limits let through: 1024
// elements on the largest label (3000 x 3000 dots), each as costly as its kind can be made.
// Shared by the rasteriser's tests and the benchmark that holds their time to its goal, so
// both measure the same labels.

#include "core/encoding/base64.h"
#include "core/json/strict.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace native_raster::hostile {

using json::Json;

inline constexpr int kElements = 1024;
// The largest label the rasteriser draws, in millimetres at 203 dpi: 2998 x 2998 dots, the
// canvas in the same millimetres.
inline constexpr double kSideMm = 375.4;

inline Json largest_label(Json elements) {
    return {{"widthMm", kSideMm},
            {"heightMm", kSideMm},
            {"canvas", {{"width", kSideMm}, {"height", kSideMm}}},
            {"elements", std::move(elements)}};
}

inline Json raster_printer() {
    return {{"protocol", "epl"}, {"connection", "tcp"}, {"dpi", 203}};
}

// An element covering the whole label.
inline Json covering(std::string type, std::string id, Json extra = Json::object()) {
    Json e = {{"type", std::move(type)},
              {"id", std::move(id)},
              {"x", 0},
              {"y", 0},
              {"w", 375},
              {"h", 375}};
    e.update(extra);
    return e;
}

inline std::string base64_of(const QByteArray& bytes) {
    return encoding::base64_encode(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

inline QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// PNG chunk checksum.
inline std::uint32_t png_crc(const QByteArray& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The same picture made a different file: a text chunk naming `tag` after the header, so
// every copy must be decoded on its own.
inline QByteArray tagged_png(const QByteArray& png, const std::string& tag) {
    QByteArray body = QByteArray("tEXt") + "tag" + '\0' + QByteArray::fromStdString(tag);
    QByteArray chunk;
    const auto put32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) chunk.append(static_cast<char>((v >> s) & 0xFF));
    };
    put32(static_cast<std::uint32_t>(body.size() - 4));
    chunk += body;
    put32(png_crc(body));
    constexpr int kAfterHeader = 8 + 25;  // signature, then the IHDR chunk
    return png.left(kAfterHeader) + chunk + png.mid(kAfterHeader);
}

// A colour picture of `side` x `side` pixels: bands of colour and a dark disc, so it decodes
// to a full-colour image and prints as a shape.
inline QImage colour_picture(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) row[x] = qRgb(x * 255 / side, y * 255 / side, 128);
    }
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.drawEllipse(side / 4, side / 4, side / 2, side / 2);
    return image;
}

// 1024 filled rectangles with thick borders, each over the whole label.
inline Json rectangles() {
    Json elements = Json::array();
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(covering("rect", "rect-" + std::to_string(i),
                                    {{"fill", "black"}, {"borderWidth", 40}}));
    }
    return largest_label(std::move(elements));
}

// 1024 pictures over the whole label; `distinct` makes every one a file of its own.
inline Json pictures(bool distinct, int side = 600, int count = kElements) {
    const QByteArray png = png_bytes(colour_picture(side));
    const std::string shared = base64_of(png);
    Json elements = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "picture-" + std::to_string(i);
        elements.push_back(covering(
            "image", id, {{"imageData", distinct ? base64_of(tagged_png(png, id)) : shared}}));
    }
    return largest_label(std::move(elements));
}

// A colour picture of 4000 x 4000 pixels, the most a picture may have, as a PNG file; made
// once, as it takes a while.
inline const QByteArray& large_png() {
    static const QByteArray png = png_bytes(colour_picture(4000));
    return png;
}

// 64 large colour pictures, each a file of its own, over the whole label.
inline Json large_colour_pictures(int count = 64) {
    const QByteArray& png = large_png();
    Json elements = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "photo-" + std::to_string(i);
        elements.push_back(covering("image", id, {{"imageData", base64_of(tagged_png(png, id))}}));
    }
    return largest_label(std::move(elements));
}

// A code value of `bytes` bytes of printable ASCII that differs from element to element.
inline std::string qr_value(int i, std::size_t bytes) {
    std::string value;
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i);
    while (value.size() < bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const char c = static_cast<char>('!' + state % 90);
        // No parenthesis: "(01)" would make it a GS1 value.
        value.push_back(c == '(' || c == ')' ? '*' : c);
    }
    return value;
}

// 1024 two-dimensional codes, each different and over the whole label, of about the largest
// value the kind takes: a QR code of 2900 bytes of text needs version 40 even at the lowest
// error correction, a DataMatrix of 1200 bytes of such text one of its largest sizes.
inline Json qr_codes(const char* kind = "QR", std::size_t bytes = 2900) {
    Json elements = Json::array();
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(covering(
            "barcode", "qr-" + std::to_string(i),
            {{"barcodeType", kind}, {"errorCorrection", "L"}, {"value", qr_value(i, bytes)}}));
    }
    return largest_label(std::move(elements));
}

// A white picture of `side` x `side` pixels with a black square in it, written as a
// progressive JPEG, its last scan (the scan's header and data, its tables kept) repeated
// `repeats` more times before the end of the image: each repeat is a few bytes that a decoder
// goes over the whole picture for.
inline QByteArray progressive_jpeg(int side, int repeats) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // On whole blocks of 8 x 8 pixels: each block is flat, so its scans are a few bytes.
        const int quarter = side / 32 * 8;
        painter.fillRect(quarter, quarter, 2 * quarter, 2 * quarter, Qt::black);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype last_scan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = bytes.size() - 2;  // the end-of-image marker
    if (last_scan < 0 || !bytes.endsWith(QByteArray("\xFF\xD9", 2))) return bytes;
    const QByteArray scan = bytes.mid(last_scan, end - last_scan);
    QByteArray out = bytes.left(end);
    out.reserve(out.size() + scan.size() * repeats + 2);
    for (int i = 0; i < repeats; ++i) out += scan;
    out += QByteArray("\xFF\xD9", 2);
    return out;
}

// Label data with `rows` items, names and batches in reverse order so that sorting moves them.
inline Json many_rows(int rows) {
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        const int k = rows - i;
        items.push_back({{"name", "Товар №" + std::to_string(k) + " Сыр «Российский»"},
                         {"batch_number", std::to_string(k % 977)},
                         {"production_date_batch", "2026-01-" + std::to_string(1 + k % 28)},
                         {"weight", k * 0.125},
                         {"pack_number", std::to_string(k)}});
    }
    return {{"items", std::move(items)}};
}

// 1024 tables over the whole label, sorted by name and grouped, with five columns.
inline Json tables() {
    const Json columns = Json::array({{{"key", "name"}, {"title", "Товар"}, {"widthRatio", 40}},
                                      {{"key", "batch_number"}, {"title", "Партия"}},
                                      {{"key", "production_date_batch"}, {"title", "Дата"}},
                                      {{"key", "Weight"}, {"title", "Вес"}},
                                      {{"key", "pack_number"}, {"title", "Упаковка"}}});
    Json elements = Json::array();
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(covering("table", "table-" + std::to_string(i),
                                    {{"columns", columns},
                                     {"fontSize", 4},
                                     {"sortBy", i % 2 == 0 ? "name" : "date"},
                                     {"groupBy", i % 3 == 0 ? "batch" : "nomenclature"}}));
    }
    return largest_label(std::move(elements));
}

// Every kind in turn, each element as costly as in its own worst label.
inline Json mixture() {
    const Json kinds[] = {rectangles(), pictures(true, 300), qr_codes(), tables()};
    Json elements = Json::array();
    for (int i = 0; i < kElements; ++i) {
        elements.push_back(kinds[i % 4]["elements"][static_cast<std::size_t>(i)]);
    }
    return largest_label(std::move(elements));
}

}  // namespace native_raster::hostile
