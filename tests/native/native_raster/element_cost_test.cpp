// Every element kind pays for its drawing from the label's one allowance: the worst template
// of each kind the document limits let through is refused naming the element that ran the
// allowance out, a picture is decoded once however often the label places it, ordinary labels
// of every kind still draw, and what a refused label took is given back to the system.
#include "tests/native/native_raster/hostile_templates.h"
#include "tests/native/native_raster/raster_fixture.h"
#include "tests/native/native_raster/refused_labels.h"

#include "native/native_raster/jpeg_scans.h"
#include "native/native_raster/memory.h"
#include "tests/support/sanitizers.h"

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace native_raster::test {
namespace {

constexpr const char* kOverBudget = "takes more drawing than one label may cost";

testing::AssertionResult refused_naming(const Result<RasterLabel>& label,
                                        const std::string& named) {
    if (label) return testing::AssertionFailure() << "drawn, not refused";
    const std::string& text = label.error().text;
    if (!text.starts_with(named) || text.find(kOverBudget) == std::string::npos)
        return testing::AssertionFailure() << text;
    return testing::AssertionSuccess();
}

TEST(ElementCost, TheWorstTemplateOfEachKindIsRefusedNamingItsElement) {
    struct Case {
        const char* name;
        std::function<Json()> doc;
        Json data;
        const char* named;  // the refusal begins "<type> <id prefix>"
    };
    const Case cases[] = {
        {"1024 filled rectangles", hostile::rectangles, Json::object(), "rect rect-"},
        {"1024 copies of one picture", [] { return hostile::pictures(false); }, Json::object(),
         "image picture-"},
        {"1024 pictures, each a file", [] { return hostile::pictures(true); }, Json::object(),
         "image picture-"},
        {"64 large colour pictures", [] { return hostile::large_colour_pictures(); },
         Json::object(), "image photo-"},
        {"1024 QR codes", [] { return hostile::qr_codes(); }, Json::object(), "barcode qr-"},
        {"1024 DataMatrix codes", [] { return hostile::qr_codes("datamatrix", 1200); },
         Json::object(), "barcode qr-"},
        {"1024 tables over 50000 rows", hostile::tables, hostile::many_rows(50000), "table table-"},
        {"a mixture of every kind", hostile::mixture, hostile::many_rows(50000), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refused_naming(render(hostile::raster_printer(), c.doc(), c.data), c.named));
    }
}

TEST(ElementCost, TemplatesRefusedForTheirContentAreRefusedInTheSharedWords) {
    const auto cases = refused::load_cases();
    ASSERT_TRUE(cases) << cases.error();
    ASSERT_FALSE(cases->empty());
    for (const Json& c : *cases) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const refused::Label built = refused::label_of(c);
        const auto label = render(hostile::raster_printer(), built.doc, built.data);
        if (c["refusal"].is_null()) {
            EXPECT_TRUE(label) << label.error().text;
        } else {
            EXPECT_FALSE(label) << "drawn, not refused";
            if (!label) {
                EXPECT_TRUE(refused::is_refusal(c, label.error().text)) << label.error().text;
            }
        }
    }
}

TEST(ElementCost, APictureIsDecodedOncePerLabel) {
    // Decoding the largest picture a label may hold takes most of the allowance: twice the
    // same file draws, two different files of it are refused at the second.
    const QByteArray& png = hostile::large_png();
    const auto picture = [](const std::string& id, const QByteArray& file) {
        return hostile::covering("image", id, {{"imageData", hostile::base64_of(file)}});
    };
    const auto once =
        render(hostile::raster_printer(), hostile::largest_label({picture("a", png)}));
    const auto twice = render(hostile::raster_printer(),
                              hostile::largest_label({picture("a", png), picture("b", png)}));
    ASSERT_TRUE(once) << once.error().text;
    ASSERT_TRUE(twice) << twice.error().text;
    EXPECT_GT(black_dots(*once), 0u);
    EXPECT_EQ(twice->bitmap, once->bitmap);
    const auto different =
        render(hostile::raster_printer(),
               hostile::largest_label(
                   {picture("a", png), picture("b", hostile::tagged_png(png, "another file"))}));
    EXPECT_TRUE(refused_naming(different, "image b "));
}

TEST(ElementCost, AProgressiveJpegPaysForEveryScan) {
    // A white picture of 2000 x 2000 pixels with a black square, written progressive, and the
    // same file with its last scan repeated 30000 times: about a megabyte that a decoder goes
    // over the whole picture for 30000 times.
    const QByteArray ordinary = hostile::progressive_jpeg(2000, 0);
    const QByteArray repeated = hostile::progressive_jpeg(2000, 30000);
    const auto scans = [](const QByteArray& file) {
        return jpeg_scan_count({reinterpret_cast<const std::uint8_t*>(file.constData()),
                                static_cast<std::size_t>(file.size())});
    };
    ASSERT_GT(scans(ordinary), 1u) << "the writer made a progressive file";
    EXPECT_EQ(scans(repeated), scans(ordinary) + 30000);
    EXPECT_LT(repeated.size(), 2 << 20);
    const auto picture = [](const std::string& id, const QByteArray& file) {
        return hostile::covering("image", id, {{"imageData", hostile::base64_of(file)}});
    };
    const auto drawn =
        render(hostile::raster_printer(), hostile::largest_label({picture("ordinary", ordinary)}));
    ASSERT_TRUE(drawn) << drawn.error().text;
    EXPECT_GT(black_dots(*drawn), 0u);
    EXPECT_TRUE(refused_naming(
        render(hostile::raster_printer(), hostile::largest_label({picture("scans", repeated)})),
        "image scans "));
    // No JPEG, no scans; a file cut short counts the scans it holds.
    EXPECT_EQ(scans(hostile::png_bytes(hostile::colour_picture(8))), 0u);
    const std::size_t half = scans(repeated.left(repeated.size() / 2));
    EXPECT_GT(half, scans(ordinary));
    EXPECT_LT(half, scans(repeated));
}

TEST(ElementCost, OrdinaryLabelsOfEveryKindStillDraw) {
    // A pack label with many elements of every kind and a table over 50000 data rows.
    const std::string logo = hostile::base64_of(hostile::png_bytes(hostile::colour_picture(600)));
    Json elements = Json::array();
    for (int i = 0; i < 64; ++i) {
        const double x = i % 8 * 7;
        const double y = i / 8 * 4.5;
        elements.push_back({{"type", "rect"},
                            {"x", x},
                            {"y", y},
                            {"w", 6},
                            {"h", 4},
                            {"fill", "black"},
                            {"borderWidth", 1}});
        if (i % 4 != 0) continue;
        elements.push_back(
            {{"type", "image"}, {"x", x}, {"y", y}, {"w", 6}, {"h", 4}, {"imageData", logo}});
        elements.push_back({{"type", "barcode"},
                            {"barcodeType", "QR"},
                            {"x", 1},
                            {"y", 1},
                            {"w", 20},
                            {"h", 20},
                            {"value", hostile::qr_value(i, 100)}});
    }
    elements.push_back({{"type", "table"},
                        {"x", 0},
                        {"y", 0},
                        {"w", 58},
                        {"h", 40},
                        {"fontSize", 3},
                        {"sortBy", "name"},
                        {"groupBy", "batch"},
                        {"columns", {{{"key", "name"}}, {{"key", "Weight"}}}}});
    const auto label = render(printer(), mm_document(elements), hostile::many_rows(50000));
    ASSERT_TRUE(label) << label.error().text;
    EXPECT_GT(black_dots(*label), 0u);
}

TEST(ElementCost, WhatARefusedLabelTookIsGivenBack) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator gives nothing back";
    // Refused labels that take tens of megabytes for a while, drawn on four worker threads as
    // the print workers draw them: the station's resident memory comes back to what it was.
    std::vector<Json> docs = {hostile::large_colour_pictures(2), hostile::pictures(true, 2000, 16),
                              hostile::pictures(true, 1000, 32), hostile::tables()};
    Json letters = hostile::largest_label(Json::array());
    for (int i = 0; i < 64; ++i) {
        letters["elements"].push_back(hostile::covering("text", "letters-" + std::to_string(i),
                                                        {{"text", "WMWM"}, {"fontSize", 120}}));
    }
    docs.push_back(letters);
    const Json rows = hostile::many_rows(50000);
    // Fonts and picture decoders are loaded once; that is not what is measured.
    ASSERT_TRUE(render(
        printer(),
        mm_document({hostile::covering(
            "image", "warm",
            {{"imageData", hostile::base64_of(hostile::png_bytes(hostile::colour_picture(8)))},
             {"w", 8},
             {"h", 8}})})));
    const std::uint64_t before = resident_bytes();
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (std::size_t i = 0; i < docs.size(); ++i) {
                const auto label =
                    render(hostile::raster_printer(), docs[(i + w) % docs.size()], rows);
                EXPECT_TRUE(refused_naming(label, ""));
            }
        });
    }
    for (auto& worker : workers) worker.join();
    const std::uint64_t after = resident_bytes();
    EXPECT_LT(after, before + (std::uint64_t{24} << 20))
        << "resident " << (before >> 20) << " MB before, " << (after >> 20) << " MB after";
}

}  // namespace
}  // namespace native_raster::test
