// The native rasteriser on the two labels the station prints most: the 58 x 40 mm pack label
// (ten elements, an EAN-13 and a GS1-128) rasterised and ZPL-encoded at 203 dpi, and an A4
// pallet sheet with a 40-row table at 300 dpi; each beside zint encoding the same barcodes
// alone, so the share of the symbol encoder is visible. Goals: pack label under 5 ms, pallet
// sheet under 100 ms.
#include "native/native_raster/raster.h"
#include "tests/native/native_raster/pack_label.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>

namespace {

using json::Json;
using native_raster::test::pack_label_data;
using native_raster::test::pack_label_document;

// The three inputs are built before the loop, so a measured pass holds only the rasterising and
// the ZPL encoding, and the figure is the sum of the two.
void BM_PackLabelRasterAndZpl(benchmark::State& state) {
    const Json config = {{"protocol", "zpl"}, {"connection", "windows_driver"}, {"dpi", 203}};
    const Json doc = pack_label_document();
    const Json data = pack_label_data();
    for (auto _ : state) {
        auto label = native_raster::rasterize_document({config, doc, data});
        if (!label) state.SkipWithError(label.error().text.c_str());
        auto zpl = native_raster::encode_portable_raster("zpl", *label, config);
        benchmark::DoNotOptimize(zpl);
    }
}
BENCHMARK(BM_PackLabelRasterAndZpl)->Unit(benchmark::kMillisecond);

// Only ZBarcode_Encode is called, never a zint drawing call, so the time is that of computing the
// symbol. Each call makes and frees its own symbol, which keeps settings from carrying over to the
// next symbology but puts that allocation in the figure.
void encode_with_zint(int symbology, int input_mode, const std::string& value) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = input_mode;
    // The length is passed explicitly, so zint does not look for a terminating zero.
    ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
    // The width is read here because the symbol is gone after ZBarcode_Delete.
    benchmark::DoNotOptimize(s->width);
    ZBarcode_Delete(s);
}

void BM_PackLabelZintAlone(benchmark::State& state) {
    for (auto _ : state) {
        // This symbology takes the check digit as part of the input and verifies it: 4 + 3*6 + 3*1
        // = 25, so the last digit must be 5. A changed number needs its check digit worked out
        // again.
        encode_with_zint(BARCODE_EANX_CHK, UNICODE_MODE, "4600000000015");
        // GS1_MODE reads the square brackets as marks around application identifiers and does not
        // encode them. The batch (10) has a variable length and stands last, so no separator is
        // needed after it.
        encode_with_zint(BARCODE_GS1_128, GS1_MODE | GS1NOCHECK_MODE,
                         "[01]04600000000015[3103]001234[10]B1712");
    }
}
BENCHMARK(BM_PackLabelZintAlone)->Unit(benchmark::kMillisecond);

// Positions are in canvas units, not millimetres: 794 units span 210 mm, about 3.78 per mm. The
// heading, barcode and table all end at 754 (40 + 714, 500 + 254), leaving 40 on the right as on
// the left.
Json pallet_sheet() {
    // Each key must match a field of the rows in pallet_data. The last column gives no widthRatio,
    // while the other three add up to 76.
    Json columns = Json::array({{{"key", "pack_number"}, {"title", "Упаковка"}, {"widthRatio", 22}},
                                {{"key", "name"}, {"title", "Наименование"}, {"widthRatio", 40}},
                                {{"key", "batch_number"}, {"title", "Партия"}, {"widthRatio", 14}},
                                {{"key", "weight"}, {"title", "Вес, кг"}}});
    return {{"widthMm", 210},
            {"heightMm", 297},
            {"canvas", {{"width", 794}, {"height", 1123}, {"labelType", "pallet"}}},
            {"elements", Json::array({{{"type", "text"},
                                       {"x", 40},
                                       {"y", 30},
                                       {"w", 714},
                                       {"h", 40},
                                       {"fontSize", 24},
                                       {"fontWeight", 700},
                                       {"text", "Паллетный лист {{ pallet_number }}"}},
                                      {{"type", "barcode"},
                                       {"barcodeType", "code128"},
                                       {"value", "{{ pallet_number }}"},
                                       {"x", 500},
                                       {"y", 80},
                                       {"w", 254},
                                       {"h", 80},
                                       {"showText", true}},
                                      {{"type", "table"},
                                       {"x", 40},
                                       {"y", 180},
                                       {"w", 714},
                                       {"h", 900},
                                       {"fontSize", 11},
                                       {"columns", columns},
                                       {"sortBy", "name"}}})}};
}

// Rows are made in pack_number order with the two names interleaved (i = 0, 3, ... 39 take one, 14
// rows of 40), so the table's sortBy name has rows to move.
Json pallet_data() {
    Json items = Json::array();
    for (int i = 0; i < 40; ++i) {
        items.push_back({{"pack_number", 1000 + i},
                         {"name", i % 3 ? "Сыр Гауда молодой 45%" : "Сыр Российский"},
                         {"batch_number", "B17" + std::to_string(i % 4)},
                         {"weight", 1.2 + i * 0.01}});
    }
    // A string, since a number would lose the leading zeros that the barcode carries.
    return {{"pallet_number", "000000004711"}, {"items", items}};
}

// Only the rasterising is timed here, with no printer encoding after it. At 300 dpi the 210 mm
// width comes to about 2480 dots.
void BM_PalletSheetA4At300(benchmark::State& state) {
    const Json config = {{"protocol", "image"}, {"connection", "windows_driver"}, {"dpi", 300}};
    const Json doc = pallet_sheet();
    const Json data = pallet_data();
    for (auto _ : state) {
        auto label = native_raster::rasterize_document({config, doc, data});
        if (!label) state.SkipWithError(label.error().text.c_str());
        benchmark::DoNotOptimize(label);
    }
}
BENCHMARK(BM_PalletSheetA4At300)->Unit(benchmark::kMillisecond);

// The value repeats pallet_number from pallet_data by hand; change both together, or the two
// timings no longer concern the same symbol.
void BM_PalletSheetZintAlone(benchmark::State& state) {
    for (auto _ : state) encode_with_zint(BARCODE_CODE128, UNICODE_MODE, "000000004711");
}
BENCHMARK(BM_PalletSheetZintAlone)->Unit(benchmark::kMillisecond);

}  // namespace
