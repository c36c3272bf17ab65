// The worst label template of each element kind that the document limits let through, drawn
// on the pack road's render step for a raster printer (EPL) and for a ZPL printer (whose
// generator meets each label first): 1024 filled rectangles, 1024 pictures (one file, and each
// a file of its own), 64 large colour pictures, 1024 QR codes and DataMatrix codes, 1024
// tables over 50,000 label-data rows, 1024 texts that repeat a long name by placeholders (a
// gigabyte once filled), a mixture, and a progressive JPEG whose last scan is repeated 30000
// times (a megabyte that a decoder goes over the whole picture for 30000 times). Goal: each ends,
// as a label or a refusal naming its element, within 2 s, holding the print worker no longer than
// that.
#include "native/native_print/render.h"
#include "tests/native/native_raster/hostile_templates.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

namespace hostile = native_raster::hostile;
using json::Json;

void draw(benchmark::State& state, const char* protocol, const Json& doc, const Json& data) {
    support::TempDir dir;
    native_print::PrintState print(dir.path());
    generator::GeneratorState generator;
    Json config = hostile::raster_printer();
    config["protocol"] = protocol;
    bool refused = false;
    for (auto _ : state) {
        auto label = native_print::render_label(print, generator, config, doc, data);
        refused = !label;
        benchmark::DoNotOptimize(label);
    }
    state.SetLabel(refused ? "refused" : "drawn");
}

void add(
    const char* name, std::function<Json()> doc,
    std::function<Json()> data = [] { return Json::object(); }) {
    // Built on first use and shared by both printers: a template takes a while to build.
    auto built = std::make_shared<std::optional<std::pair<Json, Json>>>();
    for (const char* protocol : {"epl", "zpl"}) {
        benchmark::RegisterBenchmark(
            (std::string("BM_HostileTemplate/") + name + "/" + protocol).c_str(),
            [protocol, doc, data, built](benchmark::State& state) {
                if (!*built) built->emplace(doc(), data());
                draw(state, protocol, (*built)->first, (*built)->second);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

const bool registered = [] {
    add("rectangles", hostile::rectangles);
    add("pictures_one_file", [] { return hostile::pictures(false); });
    add("pictures_each_a_file", [] { return hostile::pictures(true); });
    add("large_colour_pictures", [] { return hostile::large_colour_pictures(); });
    add("qr_codes", [] { return hostile::qr_codes(); });
    add("datamatrix_codes", [] { return hostile::qr_codes("datamatrix", 1200); });
    add("tables_over_50000_rows", hostile::tables, [] { return hostile::many_rows(50000); });
    add(
        "names_repeated_by_placeholders",
        [] {
            std::string names;
            for (int i = 0; i < 1000; ++i) names += "{{name}}";
            json::Json elements = json::Json::array();
            for (int i = 0; i < hostile::kElements; ++i) {
                elements.push_back(hostile::covering("text", "names-" + std::to_string(i),
                                                     {{"text", names}, {"fontSize", 3}}));
            }
            return hostile::largest_label(std::move(elements));
        },
        [] {
            return json::Json{{"name", std::string(1000, 'x')}};
        });
    add("mixture", hostile::mixture, [] { return hostile::many_rows(50000); });
    add("progressive_jpeg_30000_scans", [] {
        return hostile::largest_label({hostile::covering(
            "image", "scans",
            {{"imageData", hostile::base64_of(hostile::progressive_jpeg(2000, 30000))}})});
    });
    return true;
}();

}  // namespace
