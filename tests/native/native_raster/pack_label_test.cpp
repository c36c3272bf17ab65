// The typical pack label end to end: rasterised, its barcodes read back by zxing-cpp, and its
// ZPL stream drawn by zpl-renderer-js, which must put every dot where the bitmap has it.
#include "tests/native/native_raster/pack_label.h"
#include "tests/native/native_raster/decode.h"
#include "tests/native/native_raster/raster_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zpl_renderer.h"

namespace native_raster::test {
namespace {

using ZXing::BarcodeFormat;

// The element's box in dots on a label rendered from the 232 x 160 canvas.
Area element_area(const RasterLabel& l, const char* id) {
    const Json doc = pack_label_document();
    for (const auto& e : doc["elements"]) {
        if (e["id"] != id) continue;
        const double sx = static_cast<double>(l.width_dots) / 232;
        const double sy = static_cast<double>(l.height_dots) / 160;
        return {static_cast<std::uint64_t>(e["x"].get<double>() * sx),
                static_cast<std::uint64_t>(e["y"].get<double>() * sy),
                static_cast<std::uint64_t>((e["x"].get<double>() + e["w"].get<double>()) * sx),
                static_cast<std::uint64_t>((e["y"].get<double>() + e["h"].get<double>()) * sy)};
    }
    ADD_FAILURE() << "no element " << id;
    return {};
}

TEST(PackLabel, BothBarcodesDecode) {
    for (double dpi : {203.0, 300.0}) {
        SCOPED_TRACE(dpi);
        auto label = render(printer("epl", dpi), pack_label_document(), pack_label_data());
        ASSERT_TRUE(label) << label.error().text;
        EXPECT_TRUE(label->overlay_commands.empty());
        const auto ean = decode_area(*label, element_area(*label, "ean"), BarcodeFormat::EAN13);
        ASSERT_EQ(ean.size(), 1u);
        EXPECT_EQ(ean[0].text, "4600000000015");
        const auto gs1 = decode_area(*label, element_area(*label, "gs1"), BarcodeFormat::Code128);
        ASSERT_EQ(gs1.size(), 1u);
        EXPECT_EQ(gs1[0].symbology_id, "]C1");
        EXPECT_EQ(gs1[0].text,
                  "0104600000000015"
                  "3103001234"
                  "10B1712");
    }
}

class PackLabelZpl : public ::testing::Test {
  protected:
    void SetUp() override {
        node_ = support::find_node();
        if (!node_) GTEST_SKIP() << "node is not installed";
    }

    std::optional<std::filesystem::path> node_;
    support::TempDir dir_;
};

TEST_F(PackLabelZpl, RendererPutsEveryDotWhereTheBitmapHasIt) {
    // At 8 dots per mm the renderer's dot grid is the printer's; at other pitches it
    // resamples graphics, so only this one is compared dot for dot.
    struct Case {
        double dpi;
        int dots_per_mm;
    };
    const Case cases[] = {{203, 8}};
    std::vector<RasterLabel> labels;
    std::vector<support::ZplRenderJob> jobs;
    for (const auto& c : cases) {
        auto label = render(printer("epl", c.dpi), pack_label_document(), pack_label_data());
        ASSERT_TRUE(label) << label.error().text;
        auto zpl = encode_portable_raster("zpl", *label, Json::object());
        ASSERT_TRUE(zpl) << zpl.error().text;
        jobs.push_back({as_text(*zpl), 58, 40, c.dots_per_mm});
        labels.push_back(std::move(*label));
    }
    auto pictures = support::render_zpl(*node_, jobs, dir_.path());
    ASSERT_TRUE(pictures) << pictures.error().text;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const RasterLabel& l = labels[i];
        const auto& p = (*pictures)[i];
        SCOPED_TRACE(cases[i].dpi);
        // The renderer's page is the nominal 58 x 40 mm at its own dot pitch; ours is rounded
        // from the dpi, so it may be a few dots smaller. Everything beyond it must stay white.
        ASSERT_GE(p.width, static_cast<int>(l.width_dots));
        ASSERT_GE(p.height, static_cast<int>(l.height_dots));
        std::size_t differing = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const bool ours =
                    static_cast<std::uint64_t>(x) < l.width_dots &&
                    static_cast<std::uint64_t>(y) < l.height_dots &&
                    dot(l, static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
                if (ours != p.ink(x, y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(black_dots(l), 5000u);
    }
}

TEST_F(PackLabelZpl, NativeBarcodeCommandsPrintOverTheGraphic) {
    auto label = render(Json{{"protocol", "zpl"}, {"connection", "tcp"}, {"dpi", 203}},
                        pack_label_document(), pack_label_data());
    ASSERT_TRUE(label) << label.error().text;
    ASSERT_EQ(label->overlay_commands.size(), 1u) << "the EAN-13 goes native, the GS1-128 never";
    EXPECT_TRUE(label->overlay_commands[0].starts_with("^FO"));
    EXPECT_NE(label->overlay_commands[0].find("^BEN,"), std::string::npos);
    auto zpl = encode_portable_raster("zpl", *label, Json{{"darkness", 20}});
    ASSERT_TRUE(zpl);
    auto pictures = support::render_zpl(*node_, {{as_text(*zpl), 58, 40, 8}}, dir_.path());
    ASSERT_TRUE(pictures) << pictures.error().text;
    const auto& p = (*pictures)[0];
    const auto ean = decode_grey(p.grey.data(), p.width, p.height, BarcodeFormat::EAN13);
    ASSERT_EQ(ean.size(), 1u);
    EXPECT_EQ(ean[0].text, "4600000000015");
}

}  // namespace
}  // namespace native_raster::test
