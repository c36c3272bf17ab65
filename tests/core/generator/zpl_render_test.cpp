// Renders generated ZPL with zpl-renderer-js (a ZPL renderer written apart from the station,
// run in Node) and reads the pictures back: every barcode must decode (zxing-cpp) to the value
// the document asked for, and texts and boxes must land where the document put them, inside
// the label.
#include "core/generator/demo_mark.h"
#include "core/generator/native.h"
#include "core/transfer/demo.h"
#include "request_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zpl_renderer.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using generator_test::parse_or_die;

using Picture = support::GreyPicture;

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
    bool empty() const { return right < left; }
};

Box ink_box(const Picture& p) {
    Box b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!p.ink(x, y)) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

struct Decoded {
    std::string text;
    ZXing::BarcodeFormat format;
    ZXing::Position position;
};

std::vector<Decoded> decode_all(const Picture& p) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(p.grey.data(), p.width, p.height, ZXing::ImageFormat::Lum);
    std::vector<Decoded> out;
    for (const auto& r : ZXing::ReadBarcodes(view, hints)) {
        if (r.isValid()) out.push_back({r.text(), r.format(), r.position()});
    }
    return out;
}

// One label to generate, render and inspect.
struct Label {
    std::string name;
    std::string config;
    std::string elements;  // JSON array text on a 232 x 160 canvas, 58 x 40 mm, scale 2
    std::string data = "{}";
    generator::GenerationResult result;
    Picture picture;
};

class ZplRender : public ::testing::Test {
  protected:
    // Generates every label natively and renders all of them with one Node run.
    void render(std::vector<Label>& labels) {
        const auto node = support::find_node();
        if (!node) GTEST_SKIP() << "node is not installed";

        std::vector<support::ZplRenderJob> jobs;
        generator::GeneratorState state;
        for (auto& label : labels) {
            auto r = generator::generate_native_stream(
                state, generator_test::label_request(label.config, label.elements, label.data));
            ASSERT_TRUE(r) << label.name << ": " << r.error().text;
            label.result = std::move(*r);
            jobs.push_back({label.result.stream, 58, 40, 8});
        }
        auto pictures = support::render_zpl(*node, jobs, dir_.path());
        ASSERT_TRUE(pictures) << pictures.error().text;
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i].picture = std::move((*pictures)[i]);
            ASSERT_EQ(labels[i].picture.width, labels[i].result.widthDots) << labels[i].name;
            ASSERT_EQ(labels[i].picture.height, labels[i].result.heightDots) << labels[i].name;
        }
    }

    // Nothing is cut at the label edge: the outermost ring of dots holds no ink.
    static void expect_nothing_cut(const Label& label) {
        const Picture& p = label.picture;
        for (int x = 0; x < p.width; ++x) {
            ASSERT_FALSE(p.ink(x, 0) || p.ink(x, p.height - 1)) << label.name << " cut at x " << x;
        }
        for (int y = 0; y < p.height; ++y) {
            ASSERT_FALSE(p.ink(0, y) || p.ink(p.width - 1, y)) << label.name << " cut at y " << y;
        }
    }

    support::TempDir dir_;
};

std::string barcode(const std::string& type, const std::string& value, int x = 20, int y = 30,
                    int w = 150, int h = 40) {
    return R"({"id":"b","type":"barcode","x":)" + std::to_string(x) + R"(,"y":)" +
           std::to_string(y) + R"(,"w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) +
           R"(,"barcodeType":")" + type + R"(","value":")" + value + R"("})";
}

const std::string kSafe = R"({"protocol":"zpl","compatibilityMode":"compatible"})";
const std::string kFull = R"({"protocol":"zpl","compatibilityMode":"advanced"})";

TEST_F(ZplRender, EveryBarcodeDecodesToTheValueTheDocumentAskedFor) {
    struct Expect {
        std::string value;
        ZXing::BarcodeFormat format;
        int top_offset = 0;  // dots between the field origin and the first ink
    };
    // EAN-8, UPC-A and UPC-E are left out: the renderer draws only the digits for ^B8, ^BU
    // and ^B9, so their command texts are held by the exact-text tests alone.
    std::vector<Label> labels = {
        {"code128", kSafe, "[" + barcode("code128", "{{lot}}") + "]", R"({"lot":"LOT_7-A/1"})"},
        {"ean13", kSafe, "[" + barcode("ean-13", "4006381333931") + "]"},
        // Twelve digits: the printer adds the check digit.
        {"ean13-body", kSafe, "[" + barcode("ean-13", "400638133393") + "]"},
        {"code39", kSafe, "[" + barcode("code39", "AB-12 $%") + "]"},
        {"itf", kSafe, "[" + barcode("itf14", "15400141288763") + "]"},
        {"qrcode", kFull, "[" + barcode("qr", "Net {{w}} kg", 60, 20) + "]", R"({"w":1.25})"},
        // Centred: zxing's Data Matrix detector searches outward from the middle of the picture.
        {"datamatrix", kFull, "[" + barcode("datamatrix", "DM-4711/{{n}}", 102, 66) + "]",
         R"({"n":9})"},
    };
    const std::vector<Expect> expected = {
        {"LOT_7-A/1", ZXing::BarcodeFormat::Code128},
        {"4006381333931", ZXing::BarcodeFormat::EAN13},
        {"4006381333931", ZXing::BarcodeFormat::EAN13},
        {"AB-12 $%", ZXing::BarcodeFormat::Code39},
        {"15400141288763", ZXing::BarcodeFormat::ITF},
        // Like the printers it imitates, the renderer sets a QR code 10 dots below its origin.
        {"Net 1.25 kg", ZXing::BarcodeFormat::QRCode, 10},
        {"DM-4711/9", ZXing::BarcodeFormat::DataMatrix},
    };
    render(labels);
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto decoded = decode_all(labels[i].picture);
        ASSERT_EQ(decoded.size(), 1u) << labels[i].name << "\n" << labels[i].result.stream;
        EXPECT_EQ(decoded[0].text, expected[i].value) << labels[i].name;
        EXPECT_EQ(decoded[0].format, expected[i].format) << labels[i].name;
        // The symbol starts where the document placed it (x, y at scale 2).
        const Box ink = ink_box(labels[i].picture);
        const json::Json elements = parse_or_die(labels[i].elements);
        EXPECT_NEAR(ink.left, elements[0]["x"].get<int>() * 2, 2) << labels[i].name;
        EXPECT_NEAR(ink.top, elements[0]["y"].get<int>() * 2 + expected[i].top_offset, 2)
            << labels[i].name;
        expect_nothing_cut(labels[i]);
    }
}

TEST_F(ZplRender, TypicalPackLabelDecodesBothBarcodesAndKeepsEverythingOnTheLabel) {
    std::vector<Label> labels = {{"pack", kSafe, R"([
        {"id":"frame","type":"rect","x":2,"y":2,"w":228,"h":156,"borderWidth":1},
        {"id":"name","type":"text","x":8,"y":6,"w":216,"h":14,"text":"{{ product }}","fontSize":12},
        {"id":"net","type":"text","x":8,"y":22,"w":0,"h":14,"text":"Net {{weight}} kg","fontSize":14},
        {"id":"lot","type":"text","x":130,"y":22,"w":0,"h":10,"text":"Lot {{Batch}}","fontSize":10},
        {"id":"ean","type":"barcode","x":24,"y":42,"w":110,"h":36,"barcodeType":"21","value":"{{ean}}","showText":true},
        {"id":"code","type":"barcode","x":24,"y":100,"w":160,"h":34,"barcodeType":"code128","value":"{{code}}"},
        {"id":"bar","type":"rect","x":130,"y":40,"w":90,"h":4,"fill":"#000000"}
    ])",
                                  R"({"product":"Chicken fillet","weight":1.25,"batch":"A7",
                                      "ean":"4006381333931","code":"A7_2501/01"})"}};
    render(labels);
    auto decoded = decode_all(labels[0].picture);
    std::vector<std::string> values;
    for (const auto& d : decoded) values.push_back(d.text);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"4006381333931", "A7_2501/01"}))
        << labels[0].result.stream;
    for (const auto& d : decoded) {
        for (const auto& corner : d.position) {
            EXPECT_TRUE(corner.x >= 0 && corner.x < 464 && corner.y >= 0 && corner.y < 320);
        }
    }
    // The frame is the outermost ink: it starts at (4, 4) and ends 4 dots short of the edges.
    const Box ink = ink_box(labels[0].picture);
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 459);
    EXPECT_EQ(ink.bottom, 315);
    expect_nothing_cut(labels[0]);
}

TEST_F(ZplRender, BoxesAndTextsLandWhereTheDocumentPutThem) {
    struct Expect {
        Box inside;      // the ink must stay within this box (inclusive)
        Box must_cover;  // ... and reach at least this far
    };
    std::vector<Label> labels = {
        // A tall narrow filled box stays 10 dots wide.
        {"filled-tall", kSafe,
         R"([{"id":"r","type":"rect","x":100,"y":20,"w":5,"h":50,"fill":"#000"}])"},
        {"filled-wide", kSafe,
         R"([{"id":"r","type":"rect","x":20,"y":100,"w":100,"h":20,"fill":"black"}])"},
        {"rounded", kFull,
         R"([{"id":"r","type":"rect","x":20,"y":20,"w":100,"h":50,"borderWidth":2,"borderRadius":10}])"},
        {"turned", kSafe,
         R"([{"id":"r","type":"rect","x":20,"y":20,"w":100,"h":10,"rotation":90}])"},
        {"line", kSafe,
         R"([{"id":"t","type":"text","x":20,"y":20,"w":0,"h":20,"text":"Net 1.25 kg","fontSize":20}])"},
        {"block-right", kSafe,
         R"([{"id":"t","type":"text","x":20,"y":20,"w":200,"h":20,"text":"Lot A7","fontSize":16,"textAlign":"right"}])"},
        {"block-lines", kFull,
         R"([{"id":"t","type":"text","x":20,"y":20,"w":200,"h":60,"text":"Line one\nLine two","fontSize":16}])"},
    };
    const std::vector<Expect> expected = {
        {{200, 40, 210, 140}, {201, 41, 208, 138}},
        {{40, 200, 240, 240}, {41, 201, 238, 238}},
        {{40, 40, 240, 140}, {41, 41, 238, 138}},
        {{40, 40, 60, 240}, {41, 41, 58, 238}},
        // About 40-dot glyphs from (40, 40); the width depends on the font.
        {{38, 38, 300, 82}, {46, 45, 200, 70}},
        // Right-justified in a 400-dot block starting at 40: it ends near 440.
        {{240, 38, 442, 72}, {400, 45, 430, 60}},
        // Two lines of 32-dot glyphs.
        {{38, 38, 300, 110}, {46, 45, 150, 95}},
    };
    render(labels);
    for (size_t i = 0; i < labels.size(); ++i) {
        const Box ink = ink_box(labels[i].picture);
        const auto& in = expected[i].inside;
        const auto& cover = expected[i].must_cover;
        ASSERT_FALSE(ink.empty()) << labels[i].name;
        EXPECT_TRUE(ink.left >= in.left && ink.top >= in.top && ink.right <= in.right &&
                    ink.bottom <= in.bottom)
            << labels[i].name << " ink " << ink.left << "," << ink.top << " - " << ink.right << ","
            << ink.bottom << "\n"
            << labels[i].result.stream;
        EXPECT_TRUE(ink.left <= cover.left && ink.top <= cover.top && ink.right >= cover.right &&
                    ink.bottom >= cover.bottom)
            << labels[i].name << " ink " << ink.left << "," << ink.top << " - " << ink.right << ","
            << ink.bottom << "\n"
            << labels[i].result.stream;
        expect_nothing_cut(labels[i]);
    }
}

// A demonstration label's mark, rendered at 203 and 300 dpi on the demonstration's own label and
// on a framed pack label: its ink lies where the label has none, clear of every mark the label
// makes and of the label's edges, and it is drawn whole, dot for dot as the mark alone.
TEST_F(ZplRender, TheDemonstrationMarkStandsWhereNothingOfTheLabelIsAndIsDrawnWhole) {
    const auto node = support::find_node();
    if (!node) GTEST_SKIP() << "node is not installed";
    const json::Json demo = transfer::demo_document("2.0.0", "2026-01-01T00:00:00Z");
    json::Json demo_label;
    for (const auto& label : demo["payload"]["labels"]) demo_label = label["structure"];
    ASSERT_TRUE(demo_label.is_object());
    const json::Json pack_label = parse_or_die(R"({"canvas":{"width":232,"height":160},
        "widthMm":58,"heightMm":40,"elements":[
        {"id":"frame","type":"rect","x":2,"y":2,"w":228,"h":156,"borderWidth":1},
        {"id":"name","type":"text","x":8,"y":6,"w":216,"h":14,"text":"{{name}}","fontSize":12},
        {"id":"net","type":"text","x":8,"y":22,"w":0,"h":14,"text":"Net {{weight}} kg","fontSize":14},
        {"id":"code","type":"barcode","x":24,"y":100,"w":160,"h":34,"barcodeType":"code128",
         "value":"{{barcode}}"}]})");
    const json::Json data = {
        {"name", "Сыр Российский 45% весовой"}, {"weight", "1.234"}, {"barcode", "4600011234"}};
    struct Case {
        const char* name;
        json::Json doc;
        int dpi;
        int dots_per_mm;
    };
    const Case cases[] = {{"demo label 203 dpi", demo_label, 203, 8},
                          {"demo label 300 dpi", demo_label, 300, 12},
                          {"pack label 203 dpi", pack_label, 203, 8},
                          {"pack label 300 dpi", pack_label, 300, 12}};
    std::vector<support::ZplRenderJob> jobs;
    generator::GeneratorState state;
    for (const Case& c : cases) {
        const json::Json config = {
            {"protocol", "zpl"}, {"compatibilityMode", "advanced"}, {"dpi", c.dpi}};
        const json::Json marked = generator::with_demo_mark(c.doc);
        ASSERT_EQ(marked["elements"].size(), c.doc["elements"].size() + 1) << c.name;
        json::Json alone = c.doc;
        alone["elements"] = json::Json::array({marked["elements"].back()});
        for (const json::Json& doc : {c.doc, marked, alone}) {
            auto r = generator::generate_native_stream(state, {config, doc, data});
            ASSERT_TRUE(r) << c.name << ": " << r.error().text;
            jobs.push_back({r->stream, 58, 40, c.dots_per_mm});
        }
        EXPECT_NE(jobs[jobs.size() - 2].zpl.find("DEMO"), std::string::npos) << c.name;
    }
    auto pictures = support::render_zpl(*node, jobs, dir_.path());
    ASSERT_TRUE(pictures) << pictures.error().text;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Picture& plain = (*pictures)[3 * i];
        const Picture& marked = (*pictures)[3 * i + 1];
        const Picture& alone = (*pictures)[3 * i + 2];
        ASSERT_EQ(plain.grey.size(), marked.grey.size());
        ASSERT_EQ(plain.grey.size(), alone.grey.size());
        // The mark is what the marked label has beyond the plain one.
        Box mark{plain.width, plain.height, -1, -1};
        for (int y = 0; y < plain.height; ++y) {
            for (int x = 0; x < plain.width; ++x) {
                ASSERT_FALSE(plain.ink(x, y) && !marked.ink(x, y))
                    << "the mark erased " << x << "," << y;
                if (!marked.ink(x, y) || plain.ink(x, y)) continue;
                mark.left = std::min(mark.left, x);
                mark.top = std::min(mark.top, y);
                mark.right = std::max(mark.right, x);
                mark.bottom = std::max(mark.bottom, y);
            }
        }
        ASSERT_FALSE(mark.empty()) << "no mark drawn";
        const int mm = cases[i].dots_per_mm;
        // Letters a reader makes out at arm's length: at least 2 mm high, four of them wide.
        EXPECT_GE(mark.bottom - mark.top + 1, 2 * mm);
        EXPECT_GE(mark.right - mark.left + 1, 2 * (mark.bottom - mark.top + 1));
        // A millimetre clear of the label's edges and of everything the label draws.
        EXPECT_GE(mark.left, mm);
        EXPECT_GE(mark.top, mm);
        EXPECT_LT(mark.right, plain.width - mm);
        EXPECT_LT(mark.bottom, plain.height - mm);
        int covered = 0;
        for (int y = std::max(0, mark.top - mm); y <= std::min(plain.height - 1, mark.bottom + mm);
             ++y)
            for (int x = std::max(0, mark.left - mm);
                 x <= std::min(plain.width - 1, mark.right + mm); ++x)
                covered += plain.ink(x, y) ? 1 : 0;
        EXPECT_EQ(covered, 0) << "dots of the label within a millimetre of the mark " << mark.left
                              << "," << mark.top << " - " << mark.right << "," << mark.bottom;
        // Drawn whole: on the label exactly as the mark alone.
        int differ = 0;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                differ += (marked.ink(x, y) && !plain.ink(x, y)) != alone.ink(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
