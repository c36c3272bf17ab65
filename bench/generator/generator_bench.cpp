// Generation time of a typical pack label (ten elements: texts with placeholders, an EAN-13, a
// Code 128, a frame and a bar) from its JSON values to the finished printer stream, for ZPL
// and TSPL. Goal: under 50 microseconds per label; items_per_second is label documents per
// second.
//
// Beside it, a label whose data has 10,000 keys (a server's extra data) and whose one text
// names a placeholder 10,000 times, once a name the data lacks and once a name it has, for
// both protocols and for the plan the web station asks first. Goal: every request the input
// budget admits ends within 2 s; the missing name within a few times the present one.
#include "core/generator/native.h"
#include "core/generator/plan.h"
#include "core/generator/text_volume.h"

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

// {"k0": "v0", ..., "k9999": "v9999"} as data, one text "{{name}}" x 10,000.
generator::GenerationPayload many_keys_label(const std::string& protocol, const std::string& name) {
    json::Json data = json::Json::object();
    for (int i = 0; i < 10000; ++i) data["k" + std::to_string(i)] = "v" + std::to_string(i);
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "{{" + name + "}}";
    json::Json element = {{"id", "t"}, {"type", "text"}, {"x", 4},       {"y", 4},
                          {"w", 200},  {"h", 20},        {"text", text}, {"fontSize", 10}};
    json::Json doc = {{"canvas", {{"width", 232}, {"height", 160}}},
                      {"widthMm", 58},
                      {"heightMm", 40},
                      {"elements", json::Json::array({element})}};
    return {parse(R"({"protocol":")" + protocol + R"(","dpi":203,"connection":"tcp",
                  "ip":"127.0.0.1","port":9100})"),
            std::move(doc), std::move(data)};
}

// The generation answers either way (a text too long for the printer's text command is a
// refusal that still had to fill it); only the time counts.
void generate_many_keys(benchmark::State& state, const std::string& protocol,
                        const std::string& name) {
    generator::GeneratorState counters;
    const auto payload = many_keys_label(protocol, name);
    for (auto _ : state) {
        auto result = generator::generate_native_stream(counters, payload);
        benchmark::DoNotOptimize(result);
    }
}

void plan_many_keys(benchmark::State& state, const std::string& name) {
    const auto payload = many_keys_label("zpl", name);
    for (auto _ : state) {
        auto prepared = generator::prepare_generation(payload.config, payload.doc, payload.data);
        if (!prepared) {
            state.SkipWithError(prepared.error().text.c_str());
            return;
        }
        benchmark::DoNotOptimize(generator::check_filled_text_volume(*prepared));
        benchmark::DoNotOptimize(generator::plan_generation(*prepared));
    }
}

void BM_ManyKeysMissingPlaceholderZpl(benchmark::State& state) {
    generate_many_keys(state, "zpl", "absent");
}
void BM_ManyKeysPresentPlaceholderZpl(benchmark::State& state) {
    generate_many_keys(state, "zpl", "k5000");
}
void BM_ManyKeysMissingPlaceholderTspl(benchmark::State& state) {
    generate_many_keys(state, "tspl", "absent");
}
void BM_ManyKeysPresentPlaceholderTspl(benchmark::State& state) {
    generate_many_keys(state, "tspl", "k5000");
}
void BM_ManyKeysMissingPlaceholderPlan(benchmark::State& state) {
    plan_many_keys(state, "absent");
}
void BM_ManyKeysPresentPlaceholderPlan(benchmark::State& state) {
    plan_many_keys(state, "k5000");
}

void BM_GeneratePackLabelZpl(benchmark::State& state) {
    generate(state, "zpl");
}
void BM_GeneratePackLabelTspl(benchmark::State& state) {
    generate(state, "tspl");
}

BENCHMARK(BM_GeneratePackLabelZpl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratePackLabelTspl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManyKeysMissingPlaceholderZpl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyKeysPresentPlaceholderZpl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyKeysMissingPlaceholderTspl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyKeysPresentPlaceholderTspl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyKeysMissingPlaceholderPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyKeysPresentPlaceholderPlan)->Unit(benchmark::kMillisecond);

}  // namespace
