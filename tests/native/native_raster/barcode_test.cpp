/*
 * Renders barcode elements into label bitmaps and reads them back with ZXing, so the symbols are
 * judged by what a scanner would see rather than by stored images. Most tests build an element
 * with barcode(), render it with draw() and then decode the label, measure its ink or compare the
 * exact error text. Others call the GS1 parser, the name normaliser and the ZPL command builder
 * directly. The exact dot counts rest on 203 dpi, where a millimetre is about 7.99 dots.
 */
#include "tests/native/native_raster/decode.h"
#include "tests/native/native_raster/raster_fixture.h"

#include "native/native_raster/barcode.h"

namespace native_raster::test {
namespace {

using ZXing::BarcodeFormat;

// Gives a valid element at 4,4 with the id b1, which the expected error texts quote.
Json barcode(std::string type, std::string value, double w, double h, Json extra = Json::object()) {
    Json e = {{"id", "b1"},
              {"type", "barcode"},
              {"barcodeType", std::move(type)},
              {"value", std::move(value)},
              {"x", 4},
              {"y", 4},
              {"w", w},
              {"h", h}};
    // Copied last, so a key in extra replaces a default: the turn test moves x and y this way,
    // others add rotation or imageData.
    for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    return e;
}

// A 66 x 66 mm label, canvas in millimetres, big enough for every symbol in every turn.
Result<RasterLabel> draw(const Json& element, double dpi = 203, const Json& data = Json::object()) {
    // Sizes are in millimetres and round to whole dots: 5 x 20 mm at 203 dpi is 39.96 x 159.8, so
    // 40 x 160.
    return render(printer("epl", dpi), mm_document(Json::array({element}), 66, 66), data);
}

// Runs 14 symbols at 3 resolutions and 4 turns, 168 renders in all. The type names are spelled in
// mixed ways on purpose of coverage, and the EAN-13 row passes 12 digits and expects the check
// digit 1 to be added.
TEST(BarcodeElement, EverySymbologyDecodesAtEveryResolutionAndTurn) {
    struct Case {
        const char* type;
        std::string value;
        BarcodeFormat format;
        std::string decoded;
        double w, h;
    };
    const std::string gs1 = "(01)04600000000017(17)250101(10)A1";
    // The parentheses are for people only and are not encoded. AIs 01 and 17 have fixed lengths
    // and 10 comes last, so no separator is needed between them.
    const std::string gs1_text = "01046000000000171725010110A1";
    const Case cases[] = {
        {"ean8", "96385074", BarcodeFormat::EAN8, "96385074", 40, 20},
        {"EAN_13", "400638133393", BarcodeFormat::EAN13, "4006381333931", 50, 20},
        {"upca", "012345678905", BarcodeFormat::UPCA, "012345678905", 50, 20},
        {"upce", "01234565", BarcodeFormat::UPCE, "01234565", 40, 20},
        {"code39", "AB-12 $%", BarcodeFormat::Code39, "AB-12 $%", 56, 20},
        {"Code_128", "LOT_7-A/1", BarcodeFormat::Code128, "LOT_7-A/1", 50, 20},
        {"gs1-128", gs1, BarcodeFormat::Code128, gs1_text, 56, 20},
        {"itf14", "15400141288763", BarcodeFormat::ITF, "15400141288763", 56, 20},
        {"QR", "Net 1.25 kg Сыр", BarcodeFormat::QRCode, "Net 1.25 kg Сыр", 30, 30},
        {"gs1qr", gs1, BarcodeFormat::QRCode, gs1_text, 30, 30},
        {"dm", "DM-4711/9", BarcodeFormat::DataMatrix, "DM-4711/9", 24, 24},
        {"gs1datamatrix", gs1, BarcodeFormat::DataMatrix, gs1_text, 24, 24},
        {"pdf417", "PDF417 pallet 0042", BarcodeFormat::PDF417, "PDF417 pallet 0042", 56, 24},
        {"aztec", "Aztec Сыр 7", BarcodeFormat::Aztec, "Aztec Сыр 7", 24, 24},
    };
    for (const auto& c : cases) {
        for (double dpi : {203.0, 300.0, 600.0}) {
            for (int rotation : {0, 90, 180, 270}) {
                SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(int(dpi)) + " dpi, " +
                             std::to_string(rotation) + " degrees");
                // A quarter turn swaps the box sides so that the bars keep their length: the 56 x
                // 24 PDF417 gets a 24 x 56 box at 90 degrees.
                const bool odd = rotation % 180 != 0;
                // Centred: zxing's Data Matrix detector searches outward from the middle.
                const double w = odd ? c.h : c.w;
                const double h = odd ? c.w : c.h;
                const Json e =
                    barcode(c.type, c.value, w, h,
                            {{"rotation", rotation}, {"x", (66 - w) / 2}, {"y", (66 - h) / 2}});
                auto label = draw(e, dpi);
                ASSERT_TRUE(label) << label.error().text;
                const auto found = decode_label(*label, c.format);
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0].format, c.format);
                std::string text = found[0].text;
                // Group separators are dropped here so that one expected text serves every GS1
                // carrier; their exact places are checked in the tests below.
                std::erase(text, '\x1d');
                EXPECT_EQ(text, c.decoded);
                // The symbol stays inside its turned box.
                const Ink box = ink(*label);
                // Dots per millimetre. Each edge gets one dot of slack for rounding: a 50 mm box
                // at 203 dpi starts at 8 mm, or 63.9 dots, so ink may begin at dot 63.
                const double dots = dpi / 25.4;
                EXPECT_GE(static_cast<double>(box.left) + 1, (66 - w) / 2 * dots);
                EXPECT_LE(static_cast<double>(box.right), (66 + w) / 2 * dots + 1);
                EXPECT_GE(static_cast<double>(box.top) + 1, (66 - h) / 2 * dots);
                EXPECT_LE(static_cast<double>(box.bottom), (66 + h) / 2 * dots + 1);
            }
        }
    }
}

// The symbology identifier tells the two kinds apart: ]C1 means FNC1 stands first and the data is
// GS1, ]C0 is plain Code 128.
TEST(BarcodeElement, Gs1ValuesCarryFnc1AndSeparators) {
    auto label = draw(barcode("code128", "(01)04600000000017(17)250101(10)A1", 56, 20));
    ASSERT_TRUE(label) << label.error().text;
    auto found = decode_label(*label, BarcodeFormat::Code128);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].symbology_id, "]C1") << "a code128 value with AIs is drawn as GS1-128";

    // AI 10 has a variable length, so a separator must end ABC before 21 starts; without it a
    // scanner would read 21X1 as part of the batch. The last value needs none.
    label = draw(barcode("gs1-128", "(10)ABC(21)X1", 56, 20));
    ASSERT_TRUE(label) << label.error().text;
    found = decode_label(*label, BarcodeFormat::Code128);
    ASSERT_EQ(found.size(), 1u);
    // The literal is split because a hex escape takes every hex digit that follows, so 21 would be
    // swallowed by \x1d.
    EXPECT_EQ(found[0].text,
              "10ABC\x1d"
              "21X1");

    // Under the type code128 an unclosed parenthesis is ordinary text, while the same value under
    // gs1-128 is an error in the next test.
    label = draw(barcode("code128", "(01", 40, 20));
    ASSERT_TRUE(label) << label.error().text;
    found = decode_label(*label, BarcodeFormat::Code128);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "(01") << "no AI marker: plain Code 128";
    EXPECT_EQ(found[0].symbology_id, "]C0");
}

TEST(BarcodeElement, Gs1ElementStrings) {
    struct Case {
        const char* value;
        std::string expected;
    };
    // A separator follows a variable-length value only when another AI comes after it. So 3103
    // with its six digits runs straight into 10, while L is closed before 00. In the last row (x)
    // is not numeric and stays in the value as text.
    const Case ok[] = {
        {"(01)04600000000017(17)250101(10)A1", "01046000000000171725010110A1"},
        {"(10)ABC(21)X1",
         "10ABC\x1d"
         "21X1"},
        {"(3103)001234(10)L(00)123456789012345675",
         "3103001234"
         "10L\x1d"
         "00123456789012345675"},
        {"(8008)2401011200(x)", "80082401011200(x)"},
    };
    for (const auto& c : ok) {
        auto s = gs1_element_string(c.value);
        ASSERT_TRUE(s) << c.value << ": " << s.error().text;
        EXPECT_EQ(*s, c.expected) << c.value;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"(01", "GS1 AI is missing ')'"},
        {"(0A)123", "invalid GS1 application identifier: 0A"},
        {"(01)(10)X", "GS1 application identifier 01 has no value"},
    };
    // Each value is tried twice, in the parser and through a full render, and must give the same
    // words. The preview does not help here, unlike the failures in
    // DrawsThePreviewWhenItCannotEncode.
    for (const auto& [value, error] : bad) {
        auto s = gs1_element_string(value);
        ASSERT_FALSE(s) << value;
        EXPECT_EQ(s.error().text, error);
        auto label = draw(barcode("gs1-128", value, 56, 20, {{"imageData", "AAAA"}}));
        ASSERT_FALSE(label) << "a malformed GS1 text is reported even with a preview";
        EXPECT_EQ(label.error().text, error);
    }
}

// Case and separators mostly do not matter, and a blank name falls back to code128. They cannot
// simply be stripped, though: GS1_DataBar and gs1databar end up as different kinds.
TEST(BarcodeElement, NormalisesSymbologyNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Code_128", "code128"},
        {"CODE-128", "code128"},
        {"23", "code128"},
        {"  ", "code128"},
        {"QR", "qrcode"},
        {"EAN_13", "ean13"},
        {"ean13-kz", "ean13"},
        {"upc", "upca"},
        {"ITF-14", "interleaved2of5"},
        {"ean128", "gs1-128"},
        {"gs-1", "gs1qrcode"},
        {"gs1dm", "gs1datamatrix"},
        {"Aztec", "azteccode"},
        {"GS1_DataBar", "gs1-databar"},
        {"gs1databar", "databarexpandedstacked"},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(normalize_barcode_type(name), kind) << name;
}

TEST(BarcodeElement, RefusesValuesItCannotPrint) {
    struct Case {
        Json element;
        std::string error;
    };
    // The oversized values sit one past their limits, 4097 against 4096 bytes and 81 against 80.
    // An empty value reports the same error as a placeholder with no data. A box that is too small
    // is refused rather than squeezed: 5 mm gives 40 dots where EAN-13 needs 115.
    const Case cases[] = {
        {barcode("code128", "{{ missing }}", 40, 20), "barcode b1 has unresolved data"},
        {barcode("code128", "", 40, 20), "barcode b1 has unresolved data"},
        {barcode("qr", std::string(4097, 'A'), 60, 60), "barcode value exceeds 4096 UTF-8 bytes"},
        {barcode("ean13", "12345678901", 50, 20),
         "barcode ean13 contains invalid data: 12345678901"},
        {barcode("itf", "12A4", 50, 20), "barcode interleaved2of5 contains invalid data: 12A4"},
        {barcode("code128", std::string(81, 'A'), 60, 20),
         "barcode code128 exceeds its 80-byte limit"},
        {barcode("databarexpandedstacked", "(01)04600000000017", 40, 20),
         "native raster barcode databarexpandedstacked has no Backend encoder; provide an embedded "
         "imageData preview or switch the template to a supported symbology"},
        {barcode("code128", "ABC", 40, 20, {{"rotation", 45}}),
         "native barcode/image rotation must be a multiple of 90 degrees: 45"},
        {barcode("ean13", "4006381333931", 5, 20),
         "barcode ean13 requires 115x160 dots but element provides 40x160"},
        {barcode("code128", "ABC", 1e10, 20), "barcode width overflow"},
    };
    for (const auto& c : cases) {
        auto label = draw(c.element);
        ASSERT_FALSE(label) << c.element.dump().substr(0, 120);
        EXPECT_EQ(label.error().text, c.error);
    }
    // Only the two ends of the message are compared, since the size in the middle depends on the
    // QR version the encoder picks. One millimetre rounds to 8 dots.
    auto tiny_qr =
        draw(barcode("qr", "https://example.com/a/rather/long/address/0123456789", 1, 1));
    ASSERT_FALSE(tiny_qr);
    EXPECT_TRUE(tiny_qr.error().text.starts_with("barcode qrcode requires "));
    EXPECT_TRUE(tiny_qr.error().text.ends_with(" dots but element provides 8x8"));
}

TEST(BarcodeElement, DrawsThePreviewWhenItCannotEncode) {
    // A 2 x 2 black PNG, stretched over the whole box.
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAAAAABX3VL4AAAAC0lEQVR4nGNgAAEAAAYAAf6MZ8gAAAAASUVORK5CYI"
        "I=";
    // Three different reasons to fall back: a symbology without an encoder, data the symbology
    // rejects, and a placeholder with no value.
    for (const Json& e : {barcode("databar", "(01)04600000000017", 5, 3, {{"imageData", png}}),
                          barcode("itf", "12A4", 5, 3, {{"imageData", png}}),
                          barcode("code128", "{{x}}", 5, 3, {{"imageData", png}})}) {
        auto label = draw(e);
        ASSERT_TRUE(label) << label.error().text;
        // 5 x 3 mm is 40 x 24 dots, so all 960 must be black if the preview fills the box.
        EXPECT_EQ(black_dots(*label), 40u * 24u) << e["barcodeType"];
    }
}

TEST(BarcodeElement, HumanReadableLineTakesABandBelowTheBars) {
    // Canvas in dots (1 unit = 1 dot at 203 dpi on a 464 x 320 label).
    const Json doc_base = {
        {"widthMm", 58}, {"heightMm", 40}, {"canvas", {{"width", 464}, {"height", 320}}}};
    // Returns the height of the first bar in dots and the lowest inked row for a box of height h
    // at y = 10.
    auto bars_height = [&](double h) {
        Json doc = doc_base;
        doc["elements"] = Json::array({{{"type", "barcode"},
                                        {"barcodeType", "code128"},
                                        {"value", "AB12"},
                                        {"x", 10},
                                        {"y", 10},
                                        {"w", 300},
                                        {"h", h},
                                        {"showText", true}}});
        auto label = render(printer(), doc);
        // EXPECT rather than ASSERT, because ASSERT returns void and this lambda returns a pair.
        EXPECT_TRUE(label) << label.error().text;
        // The first bar's column: count its black rows from the top of the box.
        const Ink box = ink(*label);
        std::uint64_t rows = 0;
        while (rows < label->height_dots && dot(*label, box.left, 10 + rows)) ++rows;
        return std::pair{rows, box.bottom};
    };
    const auto [bars100, bottom100] = bars_height(100);
    // Of 100 dots the text band takes 18, which leaves 82 for the bars, on rows 10 to 91.
    EXPECT_EQ(bars100, 82u);
    EXPECT_GT(bottom100, 10u + 82u) << "the digits stand under the bars";
    EXPECT_LE(bottom100, 110u);
    // A box lower than the band would leave nothing, so the bars keep at least one row.
    EXPECT_EQ(bars_height(8).first, 1u);
}

// The builder picks a whole module width and centres the symbol in the box. EAN-13 has 95 modules:
// 232 / 95 gives 2 dots, the symbol is 190 wide, and half of the remaining 42 moves x from 10 to
// 31.
TEST(BarcodeElement, NativeZplCommands) {
    const Json data = {{"gtin", "4006381333931"}};
    struct Case {
        Json element;
        std::string command;
    };
    // The other rows show the limits. EAN-8 needs 67 dots in a box of 40, so the module stays at 1
    // and the negative position becomes 0. "AB" takes 57 modules, but the width stops at 10,
    // giving 570 dots and an offset of 215. Shown text costs 20 dots of bar height, 60 to 40, and
    // only a real true turns it on, not the string "yes". The last row also shows that text serves
    // as the value and Code 128 as the type when those keys are absent.
    const Case cases[] = {
        {{{"barcodeType", "ean13"},
          {"value", "{{gtin}}"},
          {"x", 10},
          {"y", 20},
          {"w", 232},
          {"h", 120}},
         "^FO31,20^BY2,3.0,120^BEN,120,N,N^FD4006381333931^FS\n"},
        {{{"barcodeType", "ean8"}, {"value", "9638507"}, {"x", -5}, {"y", 0}, {"w", 40}, {"h", 50}},
         "^FO0,0^BY1,3.0,50^B8N,50,N,N^FD9638507^FS\n"},
        {{{"barcodeType", "upca"},
          {"value", "01234567890"},
          {"w", 200},
          {"h", 60},
          {"showText", true}},
         "^FO5,0^BY2,3.0,40^BUN,40,Y,N,Y^FD01234567890^FS\n"},
        {{{"barcodeType", "upce"}, {"value", "0123456"}, {"w", 51}, {"h", 30}},
         "^FO0,0^BY1,3.0,30^B9N,30,N,N,Y^FD0123456^FS\n"},
        {{{"text", "AB"}, {"w", 1000}, {"h", 30}, {"showText", "yes"}},
         "^FO215,0^BY10,3.0,30^BCN,30,N,N,N^FDAB^FS\n"},
    };
    for (const auto& c : cases) {
        // An element must be accepted by barcode_kind as well as by the command builder, so the
        // two have to agree on these rows.
        EXPECT_TRUE(barcode_kind(c.element, data)) << c.element.dump();
        auto command = zpl_barcode_command(c.element, data, 1.0f, 1.0f);
        ASSERT_TRUE(command) << command.error().text;
        EXPECT_EQ(*command, c.command);
    }
    auto missing = zpl_barcode_command(Json{{"value", "{{x}}"}}, data, 1, 1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "barcode has unresolved data");
    // The printer's own barcode keeps the limit of the drawn one, in the same words.
    auto too_long =
        zpl_barcode_command(Json{{"value", std::string(81, '7')}, {"w", 2000}}, data, 1, 1);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().text, "barcode code128 exceeds its 80-byte limit");
    // Exactly 80 bytes still pass, which pins the limit as inclusive.
    EXPECT_TRUE(
        zpl_barcode_command(Json{{"value", std::string(80, '7')}, {"w", 2000}}, data, 1, 1));
    // The error names the normalised type, so qr is reported as qrcode.
    auto qr = zpl_barcode_command(Json{{"value", "x"}, {"barcodeType", "qr"}}, data, 1, 1);
    ASSERT_FALSE(qr);
    EXPECT_EQ(qr.error().text, "unsupported ZPL barcode type in raster path: qrcode");
}

TEST(BarcodeElement, OnlySimpleLinearBarcodesGoNative) {
    // One obstacle per row, among them a quarter turn, GS1 data, a wrong digit count and a
    // placeholder with no data. A^B is refused because the caret starts a command in ZPL and would
    // break the field.
    const Json not_native[] = {
        {{"barcodeType", "ean13"}, {"value", "4006381333931"}, {"rotation", 90}},
        {{"barcodeType", "code128"}, {"value", "(01)04600000000017"}},
        {{"barcodeType", "gs1-128"}, {"value", "0104600000000017"}},
        {{"barcodeType", "code128"}, {"value", "A^B"}},
        {{"barcodeType", "code128"}, {"value", "Сыр"}},
        {{"barcodeType", "code128"}, {"value", std::string(129, 'A')}},
        {{"barcodeType", "ean13"}, {"value", "40063813339"}},
        {{"barcodeType", "code39"}, {"value", "ABC"}},
        {{"barcodeType", "qr"}, {"value", "ABC"}},
        {{"barcodeType", "ean13"}, {"value", "{{gtin}}"}},
    };
    for (const auto& e : not_native)
        EXPECT_FALSE(barcode_kind(e, Json::object())) << e.dump().substr(0, 80);
    // A full turn equals no turn, and 12 digits are enough for EAN-13, so this one does go native.
    EXPECT_TRUE(
        barcode_kind(Json{{"barcodeType", "ean13"}, {"value", "400638133393"}, {"rotation", 360}},
                     Json::object()));
}

// The box is about 8 million dots on each side, so drawing it whole before clipping would need
// trillions of dots. The label's corner lies at the middle of the box, and a single module is
// metres wide, so the whole label falls inside one module; the ink check relies on that module
// being dark.
TEST(BarcodeElement, AHugeBoxCostsNoMoreThanTheLabel) {
    // A QR Code a kilometre wide: only the part on the label is drawn.
    auto label = draw(barcode("qr", "X", 1e6, 1e6, {{"x", -5e5}, {"y", -5e5}}));
    ASSERT_TRUE(label) << label.error().text;
    EXPECT_GT(black_dots(*label), 0u);
}

}  // namespace
}  // namespace native_raster::test
