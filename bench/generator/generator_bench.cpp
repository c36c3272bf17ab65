// Generation time of a typical pack label (ten elements: texts with placeholders, an EAN-13, a
// Code 128, a frame and a bar) from its JSON values to the finished printer stream, for ZPL
// and TSPL. Goal: under 50 microseconds per label; items_per_second is label documents per
// second.
#include "core/generator/native.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

json::Json parse(const std::string& text) {
    auto v = json::parse(text);
    if (!v) std::abort();
    return *v;
}

generator::GenerationPayload pack_label(const std::string& protocol) {
    return {
        parse(R"({"protocol":")" + protocol + R"(","dpi":203,"darkness":15,"printSpeed":4,
                  "connection":"tcp","ip":"127.0.0.1","port":9100})"),
        parse(R"({"canvas":{"width":232,"height":160},"widthMm":58,"heightMm":40,"elements":[
            {"id":"frame","type":"rect","x":2,"y":2,"w":228,"h":156,"borderWidth":1},
            {"id":"name","type":"text","x":8,"y":6,"w":216,"h":14,"text":"{{ product }}","fontSize":12},
            {"id":"net","type":"text","x":8,"y":22,"w":0,"h":14,"text":"Net {{weight}} kg","fontSize":14},
            {"id":"lot","type":"text","x":130,"y":22,"w":0,"h":10,"text":"Lot {{batch}}","fontSize":10},
            {"id":"date","type":"text","x":130,"y":32,"w":0,"h":10,"text":"Packed {{date}}","fontSize":10},
            {"id":"box","type":"text","x":130,"y":60,"w":0,"h":10,"text":"Box {{box}} / pack {{pack}}","fontSize":10},
            {"id":"ean","type":"barcode","x":24,"y":42,"w":110,"h":36,"barcodeType":"ean13","value":"{{ean}}","showText":true},
            {"id":"code","type":"barcode","x":24,"y":100,"w":160,"h":34,"barcodeType":"code128","value":"{{code}}"},
            {"id":"bar","type":"rect","x":130,"y":40,"w":90,"h":4,"fill":"#000000"},
            {"id":"foot","type":"text","x":8,"y":140,"w":216,"h":10,"text":"Keep at 0..4 C","fontSize":9,"textAlign":"center"}
        ]})"),
        parse(R"({"product":"Chicken fillet","weight":1.25,"batch":"A7","date":"2025-01-01",
                  "box":12,"pack":7,"ean":"4006381333931","code":"A7-2501-0012-007"})"),
    };
}

void generate(benchmark::State& state, const std::string& protocol) {
    generator::GeneratorState counters;
    const auto payload = pack_label(protocol);
    for (auto _ : state) {
        auto result = generator::generate_native_stream(counters, payload);
        if (!result) {
            state.SkipWithError(result.error().text.c_str());
            return;
        }
        benchmark::DoNotOptimize(result->stream.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GeneratePackLabelZpl(benchmark::State& state) {
    generate(state, "zpl");
}
void BM_GeneratePackLabelTspl(benchmark::State& state) {
    generate(state, "tspl");
}

BENCHMARK(BM_GeneratePackLabelZpl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratePackLabelTspl)->Unit(benchmark::kMicrosecond);

}  // namespace
