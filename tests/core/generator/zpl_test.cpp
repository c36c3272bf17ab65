#include "core/generator/zpl.h"
#include "core/generator/native.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using generator_test::barcode_element;
using generator_test::label_request;
using generator_test::parse_or_die;
using generator_test::prepare_or_die;

const std::string kZplHead = R"({"protocol":"zpl","compatibilityMode":"compatible")";
const std::string kZplFullHead = R"({"protocol":"zpl","compatibilityMode":"advanced")";
const std::string kHead = "^XA\n^PW464\n^LL320\n^PON\n";

std::string zpl_for(const std::string& config, const std::string& elements,
                    const std::string& data = "{}") {
    generator::GeneratorState state;
    auto r = generator::generate_native_stream(state, label_request(config, elements, data));
    EXPECT_TRUE(r) << r.error().text;
    return r ? r->stream : std::string();
}

TEST(Zpl, WritesEachElementKindExactly) {
    struct Case {
        std::string config;  // without the closing brace
        std::string element;
        std::string expected;  // after the header
    };
    const Case cases[] = {
        // The reference label: a single-line text and a Code 128 whose "_" needs ^FH.
        {kZplHead + R"(,"darkness":15)",
         R"({"id":"t","type":"text","x":10,"y":10,"w":0,"h":10,"text":"Net {{w}} kg","fontSize":14},)" +
             barcode_element("code128", "A_1", R"(,"showText":true)"),
         "^MD15\n^FO20,20^A0N,28,28^FDNet 1.25 kg^FS\n"
         "^FO20,100^BY2,3.0,80^BCN,80,Y,N,N^FH_^FDA_5F1^FS\n"},
        {kZplHead + R"(,"darkness":12.5,"printSpeed":4)", "", "^MD12.5\n^PR4\n"},
        {kZplHead + R"(,"darkness":12.0)", "", "^MD12\n"},
        {kZplFullHead, "", "^CI28\n"},
        {kZplHead, R"({"id":"t","type":"text","x":0,"y":0,"w":0,"h":10,"text":""})",
         "^FO0,0^A0N,24,24^FD^FS\n"},
        {kZplFullHead,
         R"({"id":"t","type":"text","x":1,"y":1,"w":150,"h":10,"text":"A\r\nB\rC\nD","textAlign":"center","rotation":90})",
         "^CI28\n^FO2,2^FB300,20,0,C,0^A0R,24,24^FDA\\&B\\&C\\&D^FS\n"},
        {kZplHead,
         R"({"id":"t","type":"text","x":1,"y":1,"w":10,"h":10,"text":"r","textAlign":"right","rotation":89.9})",
         "^FO2,2^FB20,20,0,R,0^A0N,24,24^FDr^FS\n"},
        {kZplHead,
         R"({"id":"t","type":"text","x":-3,"y":1,"w":0,"h":10,"text":"a~b^c","rotation":-90})",
         "^FO-6,2^A0N,24,24^FH_^FDa_7Eb_5Ec^FS\n"},
        {kZplFullHead,
         R"({"id":"t","type":"text","x":0,"y":0,"w":0,"h":10,"text":"Молоко","rotation":270})",
         "^CI28\n^FO0,0^A0B,24,24^FDМолоко^FS\n"},
        {kZplHead, barcode_element("ean13", "4600000000008"),
         "^FO20,100^BY2,3.0,80^BEN,80,N,N^FD4600000000008^FS\n"},
        {kZplHead, barcode_element("ean8", "{{code}}"),
         "^FO20,100^BY2,3.0,80^B8N,80,N,N^FD46000002^FS\n"},
        {kZplHead, barcode_element("upca", "012345678905"),
         "^FO20,100^BY2,3.0,80^BUN,80,N,N,Y^FD012345678905^FS\n"},
        {kZplHead, barcode_element("upce", "01234565", R"(,"showText":true)"),
         "^FO20,100^BY2,3.0,80^B9N,80,Y,N,Y^FD01234565^FS\n"},
        {kZplHead, barcode_element("code39", "AB-12", R"(,"rotation":180)"),
         "^FO20,100^BY2,3.0,80^B3I,N,80,N,N^FDAB-12^FS\n"},
        {kZplHead, barcode_element("itf14", "12345678901231"),
         "^FO20,100^BY2,3.0,80^B2N,80,N,N,N^FD12345678901231^FS\n"},
        {kZplFullHead, barcode_element("qrcode", "12345"),
         "^CI28\n^FO20,100^BQN,2,4^FDQA,12345^FS\n"},
        {kZplFullHead, barcode_element("datamatrix", "ABC", R"(,"rotation":90)"),
         "^CI28\n^FO20,100^BXR,4,200^FDABC^FS\n"},
        // Rounding is a degree 0..8 of half the shorter side: 6 dots of 10 is 4.8, so 5.
        {kZplFullHead,
         R"({"id":"r","type":"rect","x":1,"y":1,"w":50,"h":10,"borderWidth":2,"borderRadius":3})",
         "^CI28\n^FO2,2^GB100,20,4,B,5^FS\n"},
        {kZplHead,
         R"({"id":"r","type":"rect","x":1,"y":1,"w":50,"h":10,"borderWidth":2,"borderRadius":3})",
         "^FO2,2^GB100,20,4,B,0^FS\n"},
        {kZplFullHead, R"({"id":"r","type":"rect","x":0,"y":0,"w":50,"h":10,"borderRadius":100})",
         "^CI28\n^FO0,0^GB100,20,2,B,8^FS\n"},
        {kZplHead, R"({"id":"r","type":"rect","x":0,"y":0,"w":50,"h":10,"rotation":90})",
         "^FO0,0^GB20,100,2,B,0^FS\n"},
        // A filled box is as thick as its shorter side, so a tall narrow bar stays narrow.
        {kZplHead, R"({"id":"r","type":"rect","x":0,"y":0,"w":5,"h":50,"fill":"#000000"})",
         "^FO0,0^GB10,100,10,B,0^FS\n"},
        {kZplHead, R"({"id":"r","type":"rect","x":0,"y":0,"w":100,"h":20,"fill":"#000000"})",
         "^FO0,0^GB200,40,40,B,0^FS\n"},
        {kZplHead, R"({"id":"r","type":"rect","x":0,"y":0,"w":100,"h":20,"fill":"transparent"})",
         "^FO0,0^GB200,40,2,B,0^FS\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zpl_for(c.config + "}", "[" + c.element + "]", R"({"w":1.25,"code":"46000002"})"),
                  kHead + c.expected + "^XZ")
            << c.element;
    }
}

TEST(Zpl, ModulesFollowTheResolution) {
    struct Case {
        int dpi;
        std::string expected;
    };
    const Case cases[] = {
        {300,
         "^XA\n^PW300\n^LL300\n^PON\n^CI28\n^FO0,0^BY3,3.0,31^BCN,31,N,N,N^FDA1^FS\n"
         "^FO0,0^BQN,2,6^FDQA,1^FS\n^XZ"},
        {600,
         "^XA\n^PW600\n^LL600\n^PON\n^CI28\n^FO0,0^BY6,3.0,63^BCN,63,N,N,N^FDA1^FS\n"
         "^FO0,0^BQN,2,13^FDQA,1^FS\n^XZ"},
    };
    for (const auto& c : cases) {
        // A 96-unit canvas is one inch: the scale equals dpi / 96.
        const generator::GenerationPayload payload{
            parse_or_die(R"({"compatibilityMode":"advanced","dpi":)" + std::to_string(c.dpi) + "}"),
            parse_or_die(R"({"canvas":{"width":96,"height":96},"elements":[
                {"id":"a","type":"barcode","x":0,"y":0,"w":50,"h":10,"value":"A1"},
                {"id":"q","type":"barcode","x":0,"y":0,"w":50,"h":10,"barcodeType":"qr","value":"1"}]})"),
            json::Json::object()};
        generator::GeneratorState state;
        auto r = generator::generate_native_stream(state, payload);
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(r->stream, c.expected);
    }
}

TEST(Zpl, RefusesWhatItCannotWriteWhenCalledDirectly) {
    struct Case {
        std::string element;
        std::string error;
    };
    const Case cases[] = {
        {R"({"id":"g","type":"table","x":0,"y":0,"w":1,"h":1})",
         "native ZPL element is unsupported: table"},
        {barcode_element("pdf417", "x"), "native ZPL barcode is unsupported: pdf417"},
    };
    for (const auto& c : cases) {
        const auto p = prepare_or_die(label_request(kZplFullHead + "}", "[" + c.element + "]"));
        auto size = generator::resolve_label_size(p);
        ASSERT_TRUE(size);
        auto r = generator::map_zpl_elements(p, *size);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
    }
}

// The printer computes an EAN-13, EAN-8 or UPC-A check digit itself and pads an odd ITF value with
// a leading 0: a label whose barcode would print another value than the document's is refused, in
// either printer language.
TEST(NativeLabels, RefuseBarcodesThePrinterWouldPrintDifferently) {
    struct Case {
        std::string type, value;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"ean13", "4006381333932", "barcode b: EAN-13 check digit is 2, expected 1"},
        {"21", "{{ean}}", "barcode b: EAN-13 check digit is 0, expected 1"},
        {"itf", "1540014128876", "barcode b: ITF value has an odd number of digits (13)"},
        {"ean8", "46012341", "barcode b: EAN-8 check digit is 1, expected 0"},
        {"upca", "036000291450", "barcode b: UPC-A check digit is 0, expected 2"},
        {"ean8", "46012340", std::nullopt},
        {"upca", "036000291452", std::nullopt},
        {"ean13", "4006381333931", std::nullopt},
        {"ean13", "400638133393", std::nullopt},
        {"itf14", "15400141288763", std::nullopt},
    };
    for (const char* protocol : {"zpl", "tspl"}) {
        for (const auto& c : cases) {
            generator::GeneratorState state;
            const std::string config =
                std::string(R"({"protocol":")") + protocol + R"(","compatibilityMode":"advanced"})";
            auto r = generator::generate_native_stream(
                state, label_request(config, "[" + barcode_element(c.type, c.value) + "]",
                                     R"({"ean":"4006381333930"})"));
            if (c.error) {
                ASSERT_FALSE(r) << protocol << " " << c.value;
                EXPECT_EQ(r.error().text, *c.error) << protocol;
            } else {
                EXPECT_TRUE(r) << protocol << " " << c.value << ": " << r.error().text;
            }
        }
    }
}

// A value longer than its symbology takes is refused by the printer's own barcode command as
// by the drawn bitmap, in the same words, whichever printer language the label goes in.
TEST(NativeLabels, KeepTheBarcodeValueLimitsOfTheBitmapRoad) {
    struct Case {
        std::string type, value;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"code128", std::string(80, '1'), std::nullopt},
        {"code128", std::string(81, '1'), "barcode code128 exceeds its 80-byte limit"},
        {"code128", std::string(200, '1'), "barcode code128 exceeds its 80-byte limit"},
        {"code128", std::string(4000, '1'), "barcode code128 exceeds its 80-byte limit"},
        {"code39", std::string(129, 'A'), "barcode code39 exceeds its 128-byte limit"},
    };
    for (const char* protocol : {"zpl", "tspl"}) {
        for (const auto& c : cases) {
            generator::GeneratorState state;
            const std::string config =
                std::string(R"({"protocol":")") + protocol + R"(","compatibilityMode":"advanced"})";
            auto r = generator::generate_native_stream(
                state, label_request(config, "[" + barcode_element(c.type, c.value) + "]"));
            const std::string name =
                std::string(protocol) + " " + c.type + " of " + std::to_string(c.value.size());
            if (c.error) {
                ASSERT_FALSE(r) << name;
                EXPECT_EQ(r.error().text, *c.error) << name;
            } else {
                EXPECT_TRUE(r) << name << ": " << r.error().text;
            }
        }
    }
}

TEST(Zpl, FieldDataStopsAtTheOutputLimitBeforeWriting) {
    struct Case {
        size_t stream_size;
        std::string text;
        bool fits;
    };
    const Case cases[] = {
        {generator::kMaxGeneratedBytes - 7 - 3, "abc", true},
        {generator::kMaxGeneratedBytes - 7 - 2, "abc", false},
        {generator::kMaxGeneratedBytes - 11 - 3, "^", true},
        {generator::kMaxGeneratedBytes - 11 - 2, "^", false},
    };
    for (const auto& c : cases) {
        std::string stream(c.stream_size, 'x');
        auto st = generator::write_zpl_field_data(stream, c.text);
        EXPECT_EQ(static_cast<bool>(st), c.fits) << c.stream_size;
        if (c.fits) {
            EXPECT_LE(stream.size(), generator::kMaxGeneratedBytes);
        } else {
            EXPECT_EQ(st.error().text, "generated ZPL exceeds 16777216 bytes");
            EXPECT_EQ(stream.size(), c.stream_size);
        }
    }
}

}  // namespace
