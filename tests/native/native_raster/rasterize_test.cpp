/*
 * Renders whole documents and checks the label's size, the refusals, the choice between native
 * barcode commands and drawn dots, and how elements combine in the bitmap. The larger tests walk a
 * table of cases, render each one separately and compare the geometry or the full error text, so
 * rewording an error shows up here. Where the canvas comes from mm_document, element coordinates
 * are millimetres. The last test feeds extreme numbers, broken sources and deeply nested data
 * through the same path.
 */
#include "tests/native/native_raster/raster_fixture.h"

namespace native_raster::test {
namespace {

TEST(RasterizeDocument, ComputesLabelGeometry) {
    struct Case {
        const char* name;
        Json config;
        Json doc;
        std::uint64_t width, height, bytes_per_row;
    };
    // Size is millimetres / 25.4 * dpi, rounded: 58 mm at 300 dpi is 685.04, so 685 dots, and a
    // row takes 86 bytes with 688 - 685 = 3 bits over. Without millimetres the canvas is read at
    // 96 units per inch and printed at 203 dpi: 400 / 96 * 203 = 845.8, so 846. In the last case
    // the document's zero width still shuts out the printer's 100 mm and the canvas's 5 cm gives
    // 400 dots, while the height, absent from the document, comes from the printer.
    const Case cases[] = {
        {"58x40 at 203", printer("epl", 203), mm_document(), 464, 320, 58},
        {"58x40 at 300 leaves 3 pad bits", printer("epl", 300), mm_document(), 685, 472, 86},
        {"canvas 400x300 at 96 without millimetres", Json{{"protocol", "epl"}},
         Json{{"canvas", {{"width", 400}, {"height", 300}}}, {"elements", Json::array()}}, 846, 634,
         106},
        {"dpi as the text 300", Json{{"dpi", "300"}}, mm_document(), 685, 472, 86},
        {"dpi 203.4 is used unrounded", Json{{"dpi", 203.4}}, mm_document(), 464, 320, 58},
        {"config dpi of letters falls to the document's", Json{{"dpi", "fast"}},
         [] {
             // mm_document takes no dpi, so it is added here. The printer's unreadable text must
             // fall through to this value instead of failing the label.
             Json d = mm_document();
             d["dpi"] = 300;
             return d;
         }(),
         685, 472, 86},
        {"canvas dpi 300 is the printer's too", Json::object(),
         Json{{"canvas", {{"width", 300}, {"height", 300}, {"dpi", 300}}},
              {"elements", Json::array()}},
         300, 300, 38},
        {"document widthMm 0 skips the printer's and uses widthCm",
         Json{{"widthMm", 100}, {"heightMm", 40}},
         Json{{"widthMm", 0},
              {"canvas", {{"width", 10}, {"height", 10}, {"widthCm", 5}}},
              {"elements", Json::array()}},
         400, 320, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = render(c.config, c.doc);
        ASSERT_TRUE(label) << label.error().text;
        EXPECT_EQ(label->width_dots, c.width);
        EXPECT_EQ(label->height_dots, c.height);
        EXPECT_EQ(label->bytes_per_row, c.bytes_per_row);
        // The bitmap holds whole bytes for each row, pad bits included: 472 rows of 86 bytes make
        // 40592.
        EXPECT_EQ(label->bitmap.size(), c.height * c.bytes_per_row);
        EXPECT_EQ(black_dots(*label), 0u) << "an empty label is white";
    }
}

TEST(RasterizeDocument, RefusesBadInputInOrder) {
    struct Case {
        const char* name;
        Json config;
        Json doc;
        Json data;
        std::string error;
    };
    const Json ok_doc = mm_document();
    Json many = Json::array();
    // One element past the limit, against exactly 1024 in the next list, so both sides of the
    // boundary are pinned.
    for (int i = 0; i < 1025; ++i) many.push_back({{"type", "rect"}});
    Json exactly = Json::array();
    for (int i = 0; i < 1024; ++i) exactly.push_back({{"type", "rect"}});
    // The DPI is rounded before it is checked but quoted as sent: 203.5 becomes 204 and is
    // refused, where the 203.4 of the test above passes as 203. A canvas DPI stands in for a
    // missing printer DPI, so an explicit 96 is refused although a canvas without one is read at
    // 96. 3000 x 3001 is 9003000 dots, a single row over the limit. Element types are compared
    // with their case, so Text is unknown.
    const Case cases[] = {
        {"config", Json::array(), ok_doc, Json::object(), "printer config must be an object"},
        {"document", Json::object(), Json("x"), Json::object(), "label document must be an object"},
        {"data", Json::object(), ok_doc, Json(1), "label data must be an object"},
        {"no canvas", Json::object(),
         Json{{"widthMm", 58}, {"heightMm", 40}, {"elements", Json::array()}}, Json::object(),
         "label document has no canvas object"},
        {"canvas a string", Json::object(),
         Json{{"widthMm", 58}, {"heightMm", 40}, {"canvas", "big"}, {"elements", Json::array()}},
         Json::object(), "label document has no canvas object"},
        {"dpi 250", Json{{"dpi", 250}}, ok_doc, Json::object(), "unsupported printer DPI: 250"},
        {"dpi 203.5 rounds to 204", Json{{"dpi", 203.5}}, ok_doc, Json::object(),
         "unsupported printer DPI: 203.5"},
        {"canvas 96 becomes the printer dpi", Json::object(),
         Json{{"canvas", {{"width", 10}, {"height", 10}, {"dpi", 96}}},
              {"elements", Json::array()}},
         Json::object(), "unsupported printer DPI: 96"},
        {"zero canvas", Json::object(),
         Json{{"widthMm", 58},
              {"heightMm", 40},
              {"canvas", {{"width", 0}, {"height", 10}}},
              {"elements", Json::array()}},
         Json::object(), "label dimensions and canvas dimensions must be positive"},
        {"3000x3001 dots", Json{{"dpi", 300}},
         mm_document(Json::array(), 3000 * 25.4 / 300, 3001 * 25.4 / 300), Json::object(),
         "bitmap fallback exceeds 9000000 pixels"},
        {"no elements", Json::object(),
         Json{{"canvas", {{"width", 58}, {"height", 40}}}, {"widthMm", 58}, {"heightMm", 40}},
         Json::object(), "label document has no elements array"},
        {"1025 elements", Json::object(), mm_document(many), Json::object(),
         "label elements exceed 1024 items"},
        {"element not an object", Json::object(), mm_document(Json::array({1})), Json::object(),
         "label element must be an object"},
        {"capital Text", Json::object(), mm_document(Json::array({{{"type", "Text"}}})),
         Json::object(), "unsupported native raster element: Text"},
        {"line", Json::object(), mm_document(Json::array({{{"type", "line"}}})), Json::object(),
         "unsupported native raster element: line"},
        {"no type", Json::object(), mm_document(Json::array({{{"x", 1}}})), Json::object(),
         "unsupported native raster element: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = render(c.config, c.doc, c.data);
        ASSERT_FALSE(label);
        // Compared whole, not by prefix, so that a case cannot pass on a different refusal.
        EXPECT_EQ(label.error().text, c.error);
    }
    // 254 mm is exactly 10 inches, so at 300 dpi the label is 3000 x 3000 = 9000000 dots: the
    // limit itself is still allowed.
    auto square = render(Json{{"dpi", 300}}, mm_document(Json::array(), 254, 254));
    ASSERT_TRUE(square) << square.error().text;
    EXPECT_EQ(square->width_dots * square->height_dots, 9000000u);
    // The rectangles carry no position or size, so this also shows that an element with only a
    // type does not fail the label.
    auto full = render(Json::object(), mm_document(exactly));
    EXPECT_TRUE(full) << "1024 elements are allowed";
}

// A ZPL printer behind the system spooler takes ZPL as over TCP, barcodes and all; only an image
// printer there gets the bare bitmap.
TEST(RasterizeDocument, NativeBarcodesForZplAndForImageOutsideTheDriver) {
    // The value comes through a placeholder, so it has to be filled from the label data before the
    // barcode is built. The last digit of the number is its EAN-13 check digit: the weighted sum
    // of the first twelve is 89, and 90 - 89 = 1.
    const Json ean = {{"type", "barcode"},
                      {"barcodeType", "ean13"},
                      {"value", "{{ gtin }}"},
                      {"x", 5},
                      {"y", 5},
                      {"w", 40},
                      {"h", 15}};
    const Json data = {{"gtin", "4006381333931"}};
    struct Case {
        Json config;
        bool native;
    };
    // The two image rows differ only in connection, and that alone decides for them. Capital ZPL
    // is accepted, and an empty config also gets native commands.
    const Case cases[] = {
        {Json{{"protocol", "ZPL"}, {"connection", "tcp"}}, true},
        {Json{{"protocol", "image"}, {"connection", "serial"}}, true},
        {Json::object(), true},
        {Json{{"protocol", "ZPL"}, {"connection", "windows_driver"}}, true},
        {Json{{"protocol", "image"}, {"connection", "windows_driver"}}, false},
        {Json{{"protocol", "epl"}, {"connection", "tcp"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.dump());
        auto label = render(c.config, mm_document(Json::array({ean})), data);
        ASSERT_TRUE(label) << label.error().text;
        EXPECT_EQ(label->overlay_commands.size(), c.native ? 1u : 0u);
        // Together with the count above this makes the two ways exclusive: a barcode that was both
        // sent as a command and drawn would print twice, and one that was neither would be lost.
        EXPECT_EQ(black_dots(*label) == 0, c.native) << "native barcodes draw nothing";
    }
}

TEST(RasterizeDocument, AFailingDrawerEndsTheLabel) {
    // The rectangle comes first and is valid, so the failure happens with part of the label
    // already drawn. The result must still be an error, not a label missing its table.
    const Json doc =
        mm_document(Json::array({{{"type", "rect"}, {"fill", "black"}, {"w", 10}, {"h", 10}},
                                 {{"type", "table"}, {"x", 0}}}));
    auto label = render(printer(), doc);
    ASSERT_FALSE(label);
    EXPECT_EQ(label.error().text, "table has no columns array");
}

TEST(RasterizeDocument, ElementsOrOnlyBlackAndClipAtEdges) {
    // A rectangle hanging over every edge fills the label without wrapping into other rows,
    // and a white rectangle drawn after it clears nothing.
    const Json doc = mm_document(Json::array(
        {{{"type", "rect"}, {"fill", "black"}, {"x", -5}, {"y", -5}, {"w", 70}, {"h", 50}},
         {{"type", "rect"}, {"fill", "white"}, {"x", 10}, {"y", 10}, {"w", 10}, {"h", 10}}}));
    // At 300 dpi the width of 685 is not a multiple of 8, so rows have pad bits to check. The
    // rectangle spans -5 to 65 by -5 to 45 mm, past each edge of the 58 x 40 label.
    auto label = render(printer("epl", 300), doc);
    ASSERT_TRUE(label);
    EXPECT_EQ(black_dots(*label), label->width_dots * label->height_dots);
    for (std::uint64_t y = 0; y < label->height_dots; ++y) {
        // Byte 85 is the last of a row's 86: its top five bits are dots 680 to 684 and its low
        // three are padding. black_dots counts padding as well, so without this loop a stray pad
        // bit could make up for a missing dot in the total.
        EXPECT_EQ(label->bitmap[y * label->bytes_per_row + 85] & 0x07, 0) << "pad bits stay 0";
    }
}

}  // namespace
}  // namespace native_raster::test

namespace native_raster::test {
namespace {

// Documents a broken or hostile template could hold: every one ends in a clear error or a
// label, never a crash, a hang or memory beyond the label's own bitmap.
TEST(RasterizeDocument, HostileDocumentsFailCleanly) {
    const std::string nan_text = "nan";
    struct Case {
        const char* name;
        Json elements;
        std::string error;  // empty: the label renders
    };
    // Numbers may arrive as text, and 1e400 is beyond the range of a double, so it belongs with
    // the infinities. The giant boxes are finite but far outside any integer type and must be cut
    // to the label before they become dot positions. The base64 error counts its offset from the
    // data after the comma: the first @ is at 0 although a 22-character prefix stands before it.
    const Case cases[] = {
        {"script element", Json::array({{{"type", "script"}, {"text", "rm -rf /"}}}),
         "unsupported native raster element: script"},
        {"numbers that are not finite",
         Json::array(
             {{{"type", "text"},
               {"x", "nan"},
               {"y", "inf"},
               {"w", "-inf"},
               {"fontSize", "1e400"},
               {"text", "x"}},
              {{"type", "rect"},
               {"x", "nan"},
               {"w", "infinity"},
               {"fill", "black"},
               {"borderWidth", "1e308"}},
              {{"type", "barcode"}, {"value", "A"}, {"rotation", "nan"}, {"w", 40}, {"h", 10}}}),
         ""},
        {"giant boxes",
         Json::array({{{"type", "rect"},
                       {"x", -1e300},
                       {"y", -1e300},
                       {"w", 2e300},
                       {"h", 2e300},
                       {"borderWidth", 1e300}},
                      {{"type", "text"},
                       {"x", -1e30},
                       {"w", 2e30},
                       {"h", 1e30},
                       {"fontSize", 1e6},
                       {"text", "Big"}},
                      {{"type", "table"},
                       {"columns", Json::array({Json::object()})},
                       {"w", 1e12},
                       {"h", 1e12},
                       {"fontSize", 1e9}}}),
         ""},
        {"table with a non-object item list",
         Json::array({{{"type", "table"},
                       {"columns", Json::array({{{"key", "a"}}})},
                       {"w", 50},
                       {"h", 30}}}),
         ""},
        {"image as a web address",
         Json::array({{{"type", "image"}, {"src", "http://10.0.0.1/x.png"}}}),
         "native image source must be embedded base64 data"},
        {"image of bad base64",
         Json::array({{{"type", "image"}, {"imageData", "data:image/png;base64,@@@@"}}}),
         "decode embedded image base64: invalid symbol at offset 0"},
        {"deep value in a placeholder",
         Json::array({{{"type", "text"}, {"text", "{{ deep }}"}, {"w", 50}, {"h", 10}}}), ""},
    };
    // Starts from an empty array and wraps it 200 times, giving 201 levels that the placeholder
    // has to write out as text. Json::array is spelled out because plain braces around a single
    // Json value may copy it instead of wrapping it, depending on the compiler.
    Json deep = Json::array();
    for (int i = 0; i < 200; ++i) deep = Json::array({deep});
    // The same data goes to each case. The number under items is what the table case meets where
    // it would look for a list of rows.
    const Json data = {{"deep", deep}, {"items", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // printer() is an EPL printer, so the barcode with a rotation of nan is drawn into the
        // bitmap and not handed over as a native command.
        auto label = render(printer(), mm_document(c.elements), data);
        if (c.error.empty()) {
            EXPECT_TRUE(label) << label.error().text;
        } else {
            // The test stops here if a bad document was drawn, since the next line reads an error
            // that would not exist.
            ASSERT_FALSE(label);
            EXPECT_EQ(label.error().text, c.error);
        }
    }
}

}  // namespace
}  // namespace native_raster::test
