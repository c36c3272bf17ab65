// The station rasteriser's time to refuse each template of tests/support/refused_labels.json
// (the cases are built once, outside the timing). The page's rasteriser is timed on the same
// cases by bench/web_raster/shared_cases.ts; goal: the page refuses each within 3x this time.
#include "tests/native/native_raster/refused_labels.h"

#include "native/native_raster/raster.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using json::Json;

const bool refusal_cases_registered = [] {
    const auto cases = native_raster::refused::load_cases();
    if (!cases) {
        std::fprintf(stderr, "refusal_bench: %s\n", cases.error().c_str());
        return false;
    }
    for (const Json& c : *cases) {
        benchmark::RegisterBenchmark(c["name"].get<std::string>().c_str(), [c](benchmark::State&
                                                                                   state) {
            const Json config = native_raster::hostile::raster_printer();
            const native_raster::refused::Label label = native_raster::refused::label_of(c);
            for (auto _ : state) {
                auto drawn = native_raster::rasterize_document({config, label.doc, label.data});
                benchmark::DoNotOptimize(drawn);
            }
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
