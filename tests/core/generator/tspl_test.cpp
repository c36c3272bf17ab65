/*
 * Holds the TSPL writer to its exact command text. The first test runs whole labels through
 * generate_native_stream; the next two call map_tspl_elements directly, to reach checks that the
 * plan would otherwise answer first; the last covers the text helpers. Labels come from the
 * fixture at scale 2, so an element at (10, 50) is written at 20,100.
 */
#include "core/generator/tspl.h"
#include "core/generator/native.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using generator_test::barcode_element;
using generator_test::label_request;
using generator_test::prepare_or_die;

// Left without its closing brace so that a case can append options; whoever uses it must add the
// brace.
const std::string kSafe = R"({"protocol":"tspl")";
const std::string kFull = R"({"protocol":"tspl","compatibilityMode":"advanced")";

// The defaults are what a config without gap, speed or darkness produces. The size is fixed
// because label_request makes each label 58 x 40 mm.
std::string head(const std::string& gap = "2", int speed = 4, int density = 8) {
    return "SIZE 58 mm,40 mm\r\nGAP " + gap + " mm,0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nSPEED " +
           std::to_string(speed) + "\r\nDENSITY " + std::to_string(density) + "\r\nCLS\r\n";
}

TEST(Tspl, WritesEachElementKindExactly) {
    struct Case {
        std::string config;  // without the closing brace
        std::string element;
        std::string expected;  // the whole stream
    };
    // Out-of-range settings are pulled into range: speed 0 becomes 1 and 20 becomes 12, darkness
    // 30 becomes density 15 and -4 becomes 0. Rotation -90 is written as 270, 450 as 90 and 45 as
    // 0. Alignment left, center and right are 1, 2 and 3. A box of width 0 is still one dot wide,
    // from 2 to 3, and a quarter turn swaps its sides. In the BARCODE rows the wide bar is twice
    // the narrow one, and a moduleWidth of 40 is held to 10.
    const Case cases[] = {
        // The reference label of the ZPL writer, in TSPL: darkness 15 halves to density 8.
        {kSafe + R"(,"darkness":15)",
         R"({"id":"t","type":"text","x":10,"y":10,"w":0,"h":10,"text":"Net {{w}} kg","fontSize":14},)" +
             barcode_element("code128", "A1", R"(,"showText":true)", 200),
         head() + "TEXT 20,20,\"0\",0,11,11,1,\"Net 1.25 kg\"\r\n"
                  "BARCODE 20,100,\"128\",80,1,0,7,14,\"A1\"\r\n"},
        {kSafe + R"(,"gapMm":3.456,"printSpeed":0,"darkness":30)", "", head("3.46", 1, 15)},
        {kSafe + R"(,"gapMm":0,"printSpeed":20,"darkness":-4)", "", head("0", 12, 0)},
        {kSafe,
         R"({"id":"t","type":"text","x":-5,"y":1,"w":0,"h":10,"text":"a","fontSize":1,"rotation":-90,"textAlign":"right"},
            {"id":"u","type":"text","x":1,"y":1,"w":0,"h":10,"text":"b","rotation":450,"textAlign":"center"},
            {"id":"v","type":"text","x":1,"y":1,"w":0,"h":10,"text":"c","rotation":45},
            {"id":"e","type":"text","x":1,"y":1,"w":0,"h":10,"text":"{{empty}}"})",
         head() + "TEXT 0,2,\"0\",270,1,1,3,\"a\"\r\nTEXT 2,2,\"0\",90,9,9,2,\"b\"\r\n"
                  "TEXT 2,2,\"0\",0,9,9,1,\"c\"\r\n"},
        {kSafe,
         R"({"id":"r","type":"rect","x":1,"y":1,"w":0,"h":10},
            {"id":"s","type":"rect","x":1,"y":1,"w":50,"h":10,"rotation":90,"fill":"transparent"},
            {"id":"f","type":"rect","x":1,"y":1,"w":50,"h":10,"fill":"#000","borderRadius":3})",
         head() + "BOX 2,2,3,22,2\r\nBOX 2,2,22,102,2\r\nBAR 2,2,100,20\r\n"},
        {kSafe,
         R"({"id":"r","type":"rect","x":0,"y":0,"w":50,"h":10,"borderRadius":3,"borderWidth":0.2})",
         head() + "BOX 0,0,100,20,1\r\n"},
        {kFull, R"({"id":"r","type":"rect","x":0,"y":0,"w":50,"h":10,"borderRadius":3})",
         head() + "BOX 0,0,100,20,2,6\r\n"},
        {kSafe, barcode_element("code128", "ABCD"),
         head() + "BARCODE 20,100,\"128\",80,0,0,2,4,\"ABCD\"\r\n"},
        {kSafe, barcode_element("ean13", "4600000000008", R"(,"moduleWidth":3,"rotation":180)"),
         head() + "BARCODE 20,100,\"EAN13\",80,0,180,3,6,\"4600000000008\"\r\n"},
        {kSafe, barcode_element("ean8", "46000002", R"(,"moduleWidth":40)"),
         head() + "BARCODE 20,100,\"EAN8\",80,0,0,10,20,\"46000002\"\r\n"},
        {kSafe, barcode_element("upca", "012345678905"),
         head() + "BARCODE 20,100,\"UPCA\",80,0,0,2,4,\"012345678905\"\r\n"},
        {kSafe, barcode_element("upce", "01234565"),
         head() + "BARCODE 20,100,\"UPCE\",80,0,0,3,6,\"01234565\"\r\n"},
        {kSafe, barcode_element("code39", "AB1"),
         head() + "BARCODE 20,100,\"39\",80,0,0,2,4,\"AB1\"\r\n"},
        {kSafe, barcode_element("itf", "1234", "", 1),
         head() + "BARCODE 20,100,\"25\",80,0,0,1,2,\"1234\"\r\n"},
        {kFull, barcode_element("qr", "12345"),
         head() + "QRCODE 20,100,M,2,A,0,M2,S7,\"12345\"\r\n"},
        {kFull, barcode_element("dm", "a~b", R"(,"rotation":270)"),
         head() + "DMATRIX 20,100,200,80,c126,x3,r270,\"a~~b\"\r\n"},
        {kFull, barcode_element("dm", "x", R"(,"moduleWidth":1)"),
         head() + "DMATRIX 20,100,200,80,c126,x2,r0,\"x\"\r\n"},
    };
    for (const auto& c : cases) {
        generator::GeneratorState state;
        // The number 1.25 is filled in as written. The empty value leaves element e without text,
        // and no command is written for it.
        auto r = generator::generate_native_stream(
            state,
            label_request(c.config + "}", "[" + c.element + "]", R"({"w":1.25,"empty":""})"));
        ASSERT_TRUE(r) << r.error().text << " " << c.element;
        // The table's texts stop before the print command, which is the same for each case and is
        // added here.
        EXPECT_EQ(r->stream, c.expected + "PRINT 1,1\r\n") << c.element;
    }
}

TEST(Tspl, RefusesWhatItCannotWriteWhenCalledDirectly) {
    struct Case {
        std::string element;
        std::string error;
    };
    // The full profile is used, so these refusals do not come from the safe one. Refused content
    // is reported with the element's id, as in b, and an unsupported kind with its type, as in
    // pdf417 or table.
    const Case cases[] = {
        {R"({"id":"t","type":"text","x":0,"y":0,"w":1,"h":1,"text":"a\"b"})",
         "TSPL text requires bitmap: t"},
        {R"({"id":"t","type":"text","x":0,"y":0,"w":1,"h":1,"text":"a","fontWeight":"bold"})",
         "TSPL text requires bitmap: t"},
        {barcode_element("gs1-128", "0104600000000000"), "TSPL barcode requires bitmap: b"},
        {barcode_element("code128", "(01)04600000000000"), "TSPL barcode requires bitmap: b"},
        {barcode_element("code128", "Ж"), "TSPL barcode requires bitmap: b"},
        {barcode_element("pdf417", "x"), "native TSPL barcode is unsupported: pdf417"},
        {R"({"id":"g","type":"table","x":0,"y":0,"w":1,"h":1})",
         "native TSPL element is unsupported: table"},
    };
    for (const auto& c : cases) {
        const auto p = prepare_or_die(label_request(kFull + "}", "[" + c.element + "]"));
        auto size = generator::resolve_label_size(p);
        ASSERT_TRUE(size);
        auto r = generator::map_tspl_elements(p, *size);
        ASSERT_FALSE(r) << c.element;
        EXPECT_EQ(r.error().text, c.error);
    }
}

// In a plan an empty barcode gives a bitmap reason and does not get this far. Called directly, the
// writer leaves the element out and still returns a complete stream.
TEST(Tspl, SkipsBarcodesWithoutContentWhenCalledDirectly) {
    const auto p = prepare_or_die(label_request(
        kSafe + "}", "[" + barcode_element("code128", "{{empty}}") + "]", R"({"empty":""})"));
    auto r = generator::map_tspl_elements(p, *generator::resolve_label_size(p));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, head() + "PRINT 1,1\r\n");
}

TEST(Tspl, CommandAndMillimetreTexts) {
    // Double quotes delimit strings in TSPL, so those inside become single ones. A run of line
    // breaks becomes one space: \r\n\n gives a single space, as does the lone \r.
    EXPECT_EQ(generator::tspl_text("say \"hi\"\r\n\nnext\rend"), "say 'hi' next end");
    struct Case {
        double mm;
        std::string text;
    };
    // Rounded to two decimals with trailing zeros dropped: 105.833 gives 105.83, 99.999 rounds up
    // to 100, and 0.004 becomes 0 while 0.005 becomes 0.01.
    const Case cases[] = {{58.0, "58"}, {2.5, "2.5"},    {105.833, "105.83"}, {0, "0"},
                          {0.004, "0"}, {0.005, "0.01"}, {-1.25, "-1.25"},    {99.999, "100"}};
    for (const auto& c : cases) EXPECT_EQ(generator::tspl_mm_text(c.mm), c.text) << c.mm;
}

}  // namespace
