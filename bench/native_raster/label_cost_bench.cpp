// The worst labels a server may send, each ending as its bound says: a label whose lettering
// spends the whole drawing allowance on the largest bitmap, 1024 wide texts, 20000 words on
// one line, a name repeated by placeholders far past what one text may hold, and a progressive
// JPEG whose last scan is repeated 30000 times. Goal: each ends (label or error) within 2 s,
// while the pack label beside it in raster_bench.cpp keeps its time.
#include "native/native_raster/raster.h"
#include "tests/native/native_raster/hostile_templates.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using json::Json;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

Json text(const std::string& id, const std::string& body, Json extra) {
    Json e = {{"type", "text"}, {"id", id}, {"x", 2},      {"y", 2},
              {"w", 54},        {"h", 36},  {"text", body}};
    e.update(extra);
    return e;
}

Json document(Json elements, double width_mm = 58, double height_mm = 40) {
    return {{"widthMm", width_mm},
            {"heightMm", height_mm},
            {"canvas", {{"width", width_mm}, {"height", height_mm}}},
            {"elements", std::move(elements)}};
}

void run(benchmark::State& state, const Json& doc, const Json& data) {
    const Json config = {{"protocol", "epl"}, {"connection", "tcp"}, {"dpi", 203}};
    for (auto _ : state) {
        auto label = native_raster::rasterize_document({config, doc, data});
        benchmark::DoNotOptimize(label);
    }
}

void BM_LetteringSpendingTheWholeAllowance(benchmark::State& state) {
    Json elements = Json::array();
    for (int i = 0; i < 1024; ++i) {
        elements.push_back(text("big-" + std::to_string(i), "WMWM",
                                {{"x", 0}, {"y", 0}, {"w", 375}, {"h", 375}, {"fontSize", 120}}));
    }
    run(state, document(std::move(elements), 375.4, 375.4), Json::object());
}
BENCHMARK(BM_LetteringSpendingTheWholeAllowance)->Unit(benchmark::kMillisecond);

void BM_WideTextElements(benchmark::State& state) {
    Json elements = Json::array();
    for (int i = 0; i < 1024; ++i) {
        elements.push_back(text("wide-" + std::to_string(i), repeated("word ", 4000),
                                {{"w", 100000}, {"fontSize", 3}}));
    }
    run(state, document(std::move(elements)), Json::object());
}
BENCHMARK(BM_WideTextElements)->Unit(benchmark::kMillisecond);

void BM_TwentyThousandWordsOnOneLine(benchmark::State& state) {
    run(state, document(Json::array({text("words", repeated("ab ", 20000), {{"w", 100000}})})),
        Json::object());
}
BENCHMARK(BM_TwentyThousandWordsOnOneLine)->Unit(benchmark::kMillisecond);

void BM_NameRepeatedByPlaceholders(benchmark::State& state) {
    run(state, document(Json::array({text("names", repeated("{{name}}", 100000), Json::object())})),
        Json{{"name", std::string(1000, 'x')}});
}
BENCHMARK(BM_NameRepeatedByPlaceholders)->Unit(benchmark::kMillisecond);

void BM_ProgressiveJpegWithRepeatedScans(benchmark::State& state) {
    const Json picture = native_raster::hostile::covering(
        "image", "scans",
        {{"imageData", native_raster::hostile::base64_of(
                           native_raster::hostile::progressive_jpeg(2000, 30000))}});
    run(state, native_raster::hostile::largest_label(Json::array({picture})), Json::object());
}
BENCHMARK(BM_ProgressiveJpegWithRepeatedScans)->Unit(benchmark::kMillisecond);

}  // namespace
