/*
 * Follows a print request from raw JSON to a prepared generation and on to a label size.
 * Preparation parses the config, the document and the data, normalises the protocol, checks limits
 * and picks a printer profile; size resolution then works on that prepared value. The order of the
 * checks matters because callers see only the first error. Symbology names are normalised by a
 * separate function, which is tested on its own at the end.
 */
#include "core/generator/config.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using generator_test::parse_or_die;

// A valid document without elements; its 400 by 240 canvas is the base of the sizes computed
// further down.
const std::string kDoc = R"({"canvas":{"width":400,"height":240},"elements":[]})";

// Prepares from JSON texts, so that a test spells out only the part it varies.
common::Result<generator::PreparedGeneration> prepare(const std::string& config,
                                                      const std::string& doc = kDoc,
                                                      const std::string& data = "{}") {
    return generator::prepare_generation(parse_or_die(config), parse_or_die(doc),
                                         parse_or_die(data));
}

TEST(GenerationConfig, ReadsKeysWithDefaultsAndArrayForm) {
    // 4294967295 is the largest 32-bit unsigned value and must survive without wrapping. A null
    // port counts as not given, and the unknown key is ignored.
    auto c = generator::parse_generation_config(parse_or_die(
        R"({"protocol":"tspl","dpi":300,"port":null,"baudRate":4294967295,"unknown":[1]})"));
    ASSERT_TRUE(c) << c.error().text;
    EXPECT_EQ(c->protocol, "tspl");
    EXPECT_EQ(c->dpi, 300);
    EXPECT_FALSE(c->port);
    EXPECT_EQ(c->baudRate, 4294967295u);
    EXPECT_EQ(c->connection, "");

    // In the array form the position decides the field: protocol, dpi, then widthMm. Fields past
    // the end of the array stay unset.
    auto a = generator::parse_generation_config(parse_or_die(R"(["zpl",203,58])"));
    ASSERT_TRUE(a) << a.error().text;
    EXPECT_EQ(a->widthMm, 58);
    EXPECT_FALSE(a->heightMm);
    EXPECT_EQ(generator::parse_generation_config(parse_or_die("{}"))->protocol, "zpl");
}

TEST(GenerationConfig, PreparationFailsInOrderWithFixedMessages) {
    struct Case {
        std::string config;
        std::string doc;
        std::string data;
        std::string error;
    };
    // A width of 0 parses as a number, so this document fails only at the later bounds check. The
    // lower bound is exclusive, although the message reads 0..100000.
    const std::string two_docs_bad = R"({"canvas":{"width":0,"height":1},"elements":[]})";
    // The case with protocol "Zebra" and an empty canvas has two faults and must report the
    // document, which shows that the document is parsed before the protocol is judged. Wrong types
    // and values out of range get different messages, and null is refused for protocol although it
    // is accepted for port.
    const Case cases[] = {
        {R"({"darkness":"dark"})", kDoc, "{}",
         "invalid printer generator config: invalid type for `darkness`: expected a number, "
         "found a string"},
        {R"({"dpi":203.5})", kDoc, "{}",
         "invalid printer generator config: invalid type for `dpi`: expected an integer within "
         "0..65535, found a floating-point number"},
        {R"({"port":-1})", kDoc, "{}",
         "invalid printer generator config: invalid value for `port`: expected an integer "
         "within 0..65535"},
        {R"({"protocol":null})", kDoc, "{}",
         "invalid printer generator config: invalid type for `protocol`: expected a string, "
         "found null"},
        {R"({"protocol":"Zebra"})", R"({"canvas":{}})", "{}",
         "invalid label document: canvas: missing field `width`"},
        {"{}", kDoc, "[]", "label data must be an object"},
        {R"({"protocol":"Zebra"})", kDoc, "{}", "unsupported printer protocol: zebra"},
        {R"({"dpi":200})", kDoc, "{}", "printer dpi must be 203, 300 or 600"},
        {R"({"protocol":"zpl"})", two_docs_bad, "{}",
         "canvas width/height must be finite and within 0..100000"},
    };
    for (const auto& c : cases) {
        auto p = generator::prepare_generation(parse_or_die(c.config), parse_or_die(c.doc),
                                               parse_or_die(c.data));
        ASSERT_FALSE(p) << c.config;
        EXPECT_EQ(p.error().text, c.error) << c.config;
    }
}

TEST(GenerationConfig, NonFiniteNumbersAreRefusedByName) {
    // JSON text cannot carry infinity, but other callers build values directly.
    for (const char* key : {"widthMm", "heightMm", "darkness", "printSpeed", "gapMm"}) {
        // The infinity is set straight into the JSON value, and the error must name the key that
        // carries it.
        json::Json config = json::Json::object();
        config[key] = std::numeric_limits<double>::infinity();
        auto p = generator::prepare_generation(config, parse_or_die(kDoc), json::Json::object());
        ASSERT_FALSE(p) << key;
        EXPECT_EQ(p.error().text, std::string("printer ") + key + " must be finite");
    }
}

TEST(GenerationConfig, InputSizeLimitIsExactlyEightMebibytes) {
    // [config,doc,data] written compactly: pad the data so the whole is exactly at the limit.
    const json::Json config = json::Json::object();
    const json::Json doc = parse_or_die(kDoc);
    // Counts the bytes around the pad: 4 for "[{}," and 10 for the data's own punctuation and key,
    // plus the compact document. Filling up the remainder makes the total exactly kMaxInputBytes.
    const size_t fixed =
        std::string("[{},").size() + doc.dump().size() + std::string(R"(,{"p":""}])").size();
    json::Json data = json::Json::object();
    data["p"] = std::string(generator::kMaxInputBytes - fixed, 'x');
    EXPECT_TRUE(generator::prepare_generation(config, doc, data));
    // One byte more must tip the same input over the limit, which proves that the bound is
    // inclusive.
    data["p"] = std::string(generator::kMaxInputBytes - fixed + 1, 'x');
    auto p = generator::prepare_generation(config, doc, data);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().text, "generator input exceeds 8388608 bytes");

    json::Json bad = json::Json::object();
    // 0xFF cannot occur in UTF-8, so the value cannot be written as JSON text. That has to surface
    // as an ordinary error from the measuring step.
    bad["t"] = std::string("\xFF");
    p = generator::prepare_generation(config, doc, bad);
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().has_prefix("failed to measure generator input: ")) << p.error().text;
}

TEST(GenerationConfig, ProtocolIsTrimmedAndLowerCased) {
    auto p = prepare(R"({"protocol":" TSPL\u00a0"})");
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->config.protocol, "tspl");
    EXPECT_EQ(p->profile->id, "generic-tspl-safe");
    EXPECT_EQ(prepare("{}")->config.protocol, "zpl");
}

TEST(LabelSize, ResolvesMillimetresDotsAndScales) {
    struct Case {
        std::string config;
        std::string doc;
        double width_mm;
        double height_mm;
        std::int64_t width_dots;
        std::int64_t height_dots;
    };
    // A positive size in the document wins over the config, and 0 counts as not given. Without
    // either, canvas units are converted at the canvas dpi, or at 96: 400 * 25.4 / 96 = 105.8333
    // mm. At 203 dpi that is 845.8 dots, rounded to 846. In the 300 dpi case widthCm 5 gives 50
    // mm, while heightCm 0 falls back to 240 * 25.4 / 200 = 30.48 mm.
    const Case cases[] = {
        {"{}", kDoc, 105.8333, 63.5, 846, 508},
        {R"({"widthMm":100})",
         R"({"canvas":{"width":400,"height":240},"widthMm":58,"elements":[]})", 58, 63.5, 464, 508},
        {R"({"widthMm":100})", R"({"canvas":{"width":400,"height":240},"widthMm":0,"elements":[]})",
         100, 63.5, 799, 508},
        {R"({"dpi":300})",
         R"({"canvas":{"width":400,"height":240,"widthCm":5,"heightCm":0,"dpi":200},"elements":[]})",
         50, 30.48, 591, 360},
        {R"({"dpi":600,"heightMm":10000})", kDoc, 105.8333, 10000, 2500, 236220},
    };
    for (const auto& c : cases) {
        auto p = prepare(c.config, c.doc);
        ASSERT_TRUE(p) << p.error().text;
        auto size = generator::resolve_label_size(*p);
        ASSERT_TRUE(size) << size.error().text;
        // Millimetres are compared with a tolerance because the table rounds them to four
        // decimals; dots are integers and must match exactly.
        EXPECT_NEAR(size->widthMm, c.width_mm, 1e-4) << c.config << c.doc;
        EXPECT_NEAR(size->heightMm, c.height_mm, 1e-4) << c.config << c.doc;
        EXPECT_EQ(size->widthDots, c.width_dots) << c.config << c.doc;
        EXPECT_EQ(size->heightDots, c.height_dots) << c.config << c.doc;
        // The scale comes from the rounded dots, not from the millimetres: 846 / 400 = 2.115 dots
        // per canvas unit.
        EXPECT_DOUBLE_EQ(size->scaleX, static_cast<double>(c.width_dots) / 400);
    }
    // 10000 mm is accepted above, so this is just past the limit. Preparation still succeeds; only
    // size resolution refuses it.
    auto p = prepare(R"({"heightMm":10000.1})");
    auto size = generator::resolve_label_size(*p);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error().text, "resolved label size must be finite and within 0..10000 mm");
}

TEST(Profiles, ChosenByModeAndByDetectionOnTheSamePrinterOnly) {
    struct Case {
        std::string config;
        std::string profile;
    };
    const Case cases[] = {
        {"{}", "generic-zpl-safe"},
        {R"({"compatibilityMode":"advanced"})", "zpl-full"},
        {R"({"protocol":"tspl","compatibilityMode":"advanced"})", "tspl2-full"},
        {R"({"compatibilityMode":"compatible","connection":"tcp","ip":"10.0.0.5",
             "detectedEndpointKey":"tcp:10.0.0.5:9100","detectedProfileId":"zpl-full"})",
         "generic-zpl-safe"},
        {R"({"connection":"tcp","ip":"10.0.0.5","detectedEndpointKey":"tcp:10.0.0.5:9100",
             "detectedProfileId":"zpl-full"})",
         "zpl-full"},
        {R"({"compatibilityMode":"Advanced","connection":"tcp","ip":"10.0.0.5",
             "detectedEndpointKey":"tcp:10.0.0.5:9100","detectedProfileId":"zpl-full"})",
         "zpl-full"},
        {R"({"connection":"tcp","ip":"10.0.0.5","detectedEndpointKey":"tcp:10.0.0.5:9100",
             "detectedProfileId":"tspl2-full"})",
         "generic-zpl-safe"},
        {R"({"connection":"tcp","ip":"10.0.0.6","detectedEndpointKey":"tcp:10.0.0.5:9100",
             "detectedProfileId":"zpl-full"})",
         "generic-zpl-safe"},
        {R"({"protocol":"tspl","connection":"serial","serialPort":"com4","baudRate":19200,
             "detectedEndpointKey":"serial:COM4:19200","detectedProfileId":"tspl2-full"})",
         "tspl2-full"},
        {R"({"protocol":"tspl","driverName":"Label 1",
             "detectedEndpointKey":"spooler:Label 1","detectedProfileId":"tspl2-full"})",
         "tspl2-full"},
        {R"({"protocol":"epl","compatibilityMode":"advanced"})", "generic-epl-raster"},
        {R"({"protocol":"sbpl"})", "generic-sbpl-raster"},
        {R"({"protocol":"image","compatibilityMode":"advanced"})", "zpl-full"},
    };
    for (const auto& c : cases) {
        auto p = prepare(c.config);
        ASSERT_TRUE(p) << p.error().text;
        EXPECT_EQ(p->profile->id, c.profile) << c.config;
    }
}

TEST(Symbology, NormalisesAliasesNumbersAndUnknownNames) {
    struct Case {
        // Kept as JSON text so that a case can pass null or a number as well as a string.
        std::string type;  // JSON text
        std::string canonical;
    };
    // Null and the empty string fall back to code128. Case, outer spaces and hyphens do not
    // prevent a match, and numeric codes map to the same canonical names as text does, so 21 and "
    // EAN-13 " both give ean13.
    const Case cases[] = {
        {"null", "code128"},
        {R"("")", "code128"},
        {R"(" EAN-13 ")", "ean13"},
        {"22", "ean8"},
        {"21", "ean13"},
        {R"("ITF-14")", "interleaved2of5"},
        {R"("GS1QR")", "gs1qrcode"},
        {R"("gs-1")", "gs1qrcode"},
        {R"("DM")", "datamatrix"},
        {R"("Code93")", "code93"},
        {R"("ean13_kz")", "ean13"},
        {R"("GS1DataBar")", "databarexpandedstacked"},
        {R"("aztec")", "azteccode"},
        {R"("EAN128")", "gs1-128"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generator::normalize_symbology(parse_or_die(c.type)), c.canonical) << c.type;
    }
}

}  // namespace
