/*
 * Builds small pictures in memory, embeds them as base64 in a one-element label and checks either
 * the printed dots or the refusal. filled and encoded make the picture text, draw_image wraps it
 * in a document and renders it, and error_of turns the outcome into a string so that one table can
 * hold successes and errors. The canvas matches the dot grid, so the coordinates given to an
 * element are also the ones passed to dot. The tests go from reading the source, through size
 * limits, to thresholding, placement and file formats.
 */
#include "tests/native/native_raster/raster_fixture.h"

#include "core/encoding/base64.h"

#include <QBuffer>
#include <QImage>

namespace native_raster::test {
namespace {

// QBuffer writes straight into bytes, so it has to be open before save is called. A format Qt
// cannot write is reported here, but the helper carries on and returns whatever was written, so
// the caller may fail a second time.
std::string encoded(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return encoding::base64_encode(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// QImage leaves the pixels of a new image uninitialised, hence the fill before a test sets single
// pixels.
QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// PNG chunk checksum, so a test can write a header that lies and still passes the CRC.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // Subtracting the low bit from zero gives an all-ones mask for 1 and zero for 0, so the
        // polynomial is folded in only when the bit is set.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The label's canvas is in dots: 1 unit = 1 dot at 203 dpi on a 464 x 320 label.
Result<RasterLabel> draw_image(Json element) {
    element["type"] = "image";
    const Json doc = {{"widthMm", 58},
                      {"heightMm", 40},
                      {"canvas", {{"width", 464}, {"height", 320}}},
                      {"elements", Json::array({element})}};
    return render(printer(), doc);
}

std::string error_of(Json element) {
    auto label = draw_image(std::move(element));
    return label ? std::string("(drawn)") : label.error().text;
}

TEST(ImageElement, AcceptsOnlyEmbeddedBase64) {
    const std::string png = encoded(filled(4, 4, Qt::black));
    std::string lines;
    // Base64 that was wrapped and indented must still decode. Ten is not a multiple of four, so
    // the breaks also fall inside four-character groups.
    for (std::size_t i = 0; i < png.size(); i += 10) lines += png.substr(i, 10) + "\n ";
    struct Case {
        Json element;
        std::string outcome;
    };
    // A blank imageData counts as given and hides src, while a null one lets src through; an
    // absent id leaves the double space in the message. The two size limits are crossed
    // separately: 11184824 characters are over the text limit, while 8388609 bytes encode to
    // 8388609 / 3 * 4 = 11184812 characters, which pass it and are caught only after decoding.
    const Case cases[] = {
        {{{"id", "logo"}, {"imageData", "   "}, {"src", png}}, "image logo has no embedded source"},
        {{{"w", 4}}, "image  has no embedded source"},
        {{{"imageData", nullptr}, {"src", png}, {"w", 4}, {"h", 4}}, "(drawn)"},
        {{{"imageData", "data:image/png;BASE64," + png}, {"w", 4}, {"h", 4}}, "(drawn)"},
        {{{"imageData", lines}, {"w", 4}, {"h", 4}}, "(drawn)"},
        {{{"imageData", "data:image/png;base64" + png}}, "embedded image data URI has no comma"},
        {{{"imageData", "data:image/png," + png}}, "embedded image data URI must use base64"},
        {{{"src", "https://example.com/logo.png"}},
         "native image source must be embedded base64 data"},
        {{{"src", "file:/etc/passwd"}}, "native image source must be embedded base64 data"},
        {{{"src", "blob:1234"}}, "native image source must be embedded base64 data"},
        {{{"src", "  ../../etc/passwd://x"}}, "native image source must be embedded base64 data"},
        {{{"imageData", "data:;base64,  \n"}},
         "embedded image source must contain 1..11184820 base64 characters"},
        {{{"imageData", std::string(11184824, 'A')}},
         "embedded image source must contain 1..11184820 base64 characters"},
        {{{"imageData", encoding::base64_encode(std::string(8388609, 'x'))}},
         "embedded image must contain 1..8388608 decoded bytes"},
    };
    for (const auto& c : cases) {
        // The dump is cut short because one element holds over 11 million characters.
        EXPECT_EQ(error_of(c.element), c.outcome) << c.element.dump().substr(0, 80);
    }
    // These reach the base64 decoder and fail there: an incomplete group of three characters, a
    // data prefix in capitals, which unlike the BASE64 marker is not recognised, and padding
    // before the last character.
    for (const std::string& bad :
         {std::string("abc"), "DATA:image/png;base64," + png, std::string("ab=c")}) {
        EXPECT_TRUE(error_of({{"imageData", bad}}).starts_with("decode embedded image base64: "))
            << bad.substr(0, 30);
    }
}

TEST(ImageElement, RefusesPicturesBeyondTheLimits) {
    // Returning an AssertionResult puts the actual error text into the failure message, which a
    // plain bool would lose.
    const auto starts = [](const std::string& text, const char* prefix) {
        return text.starts_with(prefix) ? testing::AssertionSuccess()
                                        : testing::AssertionFailure() << text;
    };
    EXPECT_TRUE(
        starts(error_of({{"imageData", encoding::base64_encode(std::string("hello world"))}}),
               "decode embedded image: "));
    // This picture has only 8193 pixels in total, so it is the side length that is refused, not
    // the pixel count.
    EXPECT_TRUE(starts(
        error_of({{"imageData", encoded(filled(8193, 1, Qt::white, QImage::Format_Grayscale8))}}),
        "decode embedded image: "));
    // Qt's reader counts 32-bit pixels against its 64 MiB ceiling, so the largest grey
    // pictures it admits are just over the pixel limit.
    EXPECT_EQ(error_of({{"imageData",
                         encoded(filled(4100, 4000, Qt::white, QImage::Format_Grayscale8))}}),
              "embedded image dimensions 4100x4000 exceed the 16000000-pixel limit");
    // At four bytes a pixel 5000 x 4000 needs 80000000 bytes, over the 67108864 of 64 MiB, so the
    // reader refuses it. The 4100 x 4000 picture needs 65600000, gets through and meets the pixel
    // limit instead.
    EXPECT_TRUE(starts(error_of({{"imageData", encoded(filled(5000, 4000, Qt::white,
                                                              QImage::Format_Grayscale8))}}),
                       "decode embedded image: "));

    // A PNG whose header claims 8000 x 8000 RGBA (256 MB) around a few bytes of data: refused
    // by the decoder's allocation ceiling, not believed.
    const std::string small = encoded(filled(1, 1, Qt::black));
    auto bytes = *encoding::base64_decode(small);
    // PNG stores integers with the most significant byte first, so i = 0 writes bits 31 to 24.
    auto put32 = [&](std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // Offsets follow the PNG layout: 8 signature bytes, 4 of chunk length, then the IHDR type at
    // 12. Width is at 16, height at 20, bit depth at 24 and colour type at 25, where 6 means RGBA.
    put32(16, 8000);
    put32(20, 8000);
    bytes[24] = 8;
    bytes[25] = 6;
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and must be
    // computed after the header edits. With a stale one the file could be refused for its checksum
    // and the allocation ceiling would go untested.
    put32(29, crc32(bytes.data() + 12, 17));
    EXPECT_TRUE(starts(error_of({{"imageData", encoding::base64_encode(bytes)}}),
                       "decode embedded image: "));
}

TEST(ImageElement, ThresholdsLuminanceAndAlpha) {
    QImage image(4, 1, QImage::Format_ARGB32);
    // Two pairs sit on either side of a threshold: opaque grey 179 against 180, then black at
    // alpha 32 against 33. The box is as large as the picture, so no scaling blends neighbouring
    // pixels.
    image.setPixelColor(0, 0, QColor(179, 179, 179, 255));
    image.setPixelColor(1, 0, QColor(180, 180, 180, 255));
    image.setPixelColor(2, 0, QColor(0, 0, 0, 32));
    image.setPixelColor(3, 0, QColor(0, 0, 0, 33));
    auto label =
        draw_image({{"imageData", encoded(image)}, {"x", 8}, {"y", 2}, {"w", 4}, {"h", 1}});
    ASSERT_TRUE(label) << label.error().text;
    EXPECT_TRUE(dot(*label, 8, 2));
    EXPECT_FALSE(dot(*label, 9, 2));
    EXPECT_FALSE(dot(*label, 10, 2));
    EXPECT_TRUE(dot(*label, 11, 2));
    EXPECT_EQ(black_dots(*label), 2u);
}

TEST(ImageElement, EveryDecodedFormatThresholdsAlike) {
    // Grey 179 prints, grey 180 does not, whatever format the file decodes to.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_Grayscale8, QImage::Format_RGB888}) {
        QImage image(2, 1, format);
        image.setPixelColor(0, 0, QColor(179, 179, 179));
        image.setPixelColor(1, 0, QColor(180, 180, 180));
        auto label =
            draw_image({{"imageData", encoded(image)}, {"x", 8}, {"y", 2}, {"w", 2}, {"h", 1}});
        ASSERT_TRUE(label) << label.error().text;
        EXPECT_TRUE(dot(*label, 8, 2)) << format;
        EXPECT_FALSE(dot(*label, 9, 2)) << format;
        EXPECT_EQ(black_dots(*label), 1u) << format;
    }
    QImage indexed(2, 1, QImage::Format_Indexed8);
    // In an indexed image setPixel takes a palette index, not a colour, so the table must exist
    // first. Indices 0 and 1 would both print if they were mistaken for grey levels.
    indexed.setColorTable({qRgb(179, 179, 179), qRgb(180, 180, 180)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    auto label =
        draw_image({{"imageData", encoded(indexed)}, {"x", 8}, {"y", 2}, {"w", 2}, {"h", 1}});
    ASSERT_TRUE(label) << label.error().text;
    EXPECT_TRUE(dot(*label, 8, 2));
    EXPECT_FALSE(dot(*label, 9, 2));
}

TEST(ImageElement, FitsTurnsAndClips) {
    const std::string wide = encoded(filled(100, 50, Qt::black));
    auto fitted = draw_image({{"imageData", wide}, {"x", 10}, {"y", 10}, {"w", 200}, {"h", 200}});
    ASSERT_TRUE(fitted);
    // The picture keeps its proportions: 100 x 50 doubles to 200 x 100, and the 100 spare rows are
    // split evenly, which puts the ink in rows 60 to 159.
    const Ink box = ink(*fitted);
    EXPECT_EQ(box.left, 10u);
    EXPECT_EQ(box.right, 210u);
    EXPECT_EQ(box.top, 60u) << "50 blank rows above";
    EXPECT_EQ(box.bottom, 160u);

    // 20 x 40 picture, top half black; rotation 90 on a 40 x 20 box covers the box with the
    // black half turned to the right.
    QImage half = filled(20, 40, Qt::white);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) half.setPixelColor(x, y, Qt::black);
    }
    const std::string halves = encoded(half);
    auto turned = draw_image(
        {{"imageData", halves}, {"x", 100}, {"y", 100}, {"w", 40}, {"h", 20}, {"rotation", 90}});
    ASSERT_TRUE(turned);
    // Half of the 40 x 20 box is 20 x 20 dots. The black half takes columns 120 to 139, so 130 is
    // inside it and 105 is not; at -90 the two probes swap.
    EXPECT_EQ(black_dots(*turned), 400u);
    EXPECT_TRUE(dot(*turned, 130, 110));
    EXPECT_FALSE(dot(*turned, 105, 110));
    auto back = draw_image(
        {{"imageData", halves}, {"x", 100}, {"y", 100}, {"w", 40}, {"h", 20}, {"rotation", -90}});
    EXPECT_TRUE(dot(*back, 105, 110));
    EXPECT_FALSE(dot(*back, 130, 110));
    auto whole = draw_image(
        {{"imageData", wide}, {"x", 100}, {"y", 100}, {"w", 40}, {"h", 20}, {"rotation", 720.005}});
    // Two full turns and 0.005 degrees count as upright. The picture then fills the box from
    // column 100; on its side it would shrink to 10 x 20 and start at 115.
    EXPECT_EQ(ink(*whole).left, 100u);
    EXPECT_EQ(error_of({{"imageData", wide}, {"w", 4}, {"h", 4}, {"rotation", 45}}),
              "native barcode/image rotation must be a multiple of 90 degrees: 45");

    auto partly = draw_image({{"imageData", wide}, {"x", -50}, {"y", 300}, {"w", 100}, {"h", 50}});
    ASSERT_TRUE(partly);
    // Columns -50 to 49 leave 50 on the label, and rows 300 to 349 leave 20 above the bottom edge
    // at 320.
    EXPECT_EQ(black_dots(*partly), 50u * 20u);
    // Wholly off the label it would print nothing without a word: the label is refused.
    EXPECT_EQ(error_of({{"imageData", wide}, {"x", 5000}, {"y", 10}, {"w", 100}, {"h", 50}}),
              "element  lies outside the label");
    // A box far larger than the label costs no more than the label.
    auto huge = draw_image({{"imageData", wide}, {"x", -1e6}, {"y", -1e6}, {"w", 3e6}, {"h", 3e6}});
    // Fitted into this box the picture is 3000000 x 1500000 dots with its top at -1000000 + 750000
    // = -250000, so it still covers the whole label.
    ASSERT_TRUE(huge) << huge.error().text;
    EXPECT_EQ(black_dots(*huge), 464u * 320u);
}

TEST(ImageElement, DecodesTheUsualFormats) {
    // RGB32 carries no alpha, which JPEG could not store. Lossy coding may shift the black a
    // little, and it only has to stay below the grey threshold.
    for (const char* format : {"PNG", "JPEG", "BMP", "WEBP"}) {
        auto label = draw_image(
            {{"imageData", encoded(filled(8, 8, Qt::black, QImage::Format_RGB32), format)},
             {"w", 8},
             {"h", 8}});
        ASSERT_TRUE(label) << format << ": " << label.error().text;
        EXPECT_EQ(black_dots(*label), 64u) << format;
    }
}

}  // namespace
}  // namespace native_raster::test
