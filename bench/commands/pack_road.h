#pragma once
// One pack recorded and its label printed through the page's road of a real web station, timed
// from the record's call until the printer has the label's last byte: the road the IPC and the
// idle-connection benchmarks measure alike.

#include "tests/support/loopback_printer.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bench_commands {

// A demonstration product and a label of a text and a barcode; false (the benchmark skipped)
// when the station has no demonstration products.
inline bool seed_pack_road(benchmark::State& state, support::WebviewStation& station, int& product,
                           nlohmann::json& doc) {
    station.invoke("desktop_seed_demo_data");
    const auto products = station.invoke("desktop_get_products")["value"];
    if (products.empty()) {
        state.SkipWithError("no demo products");
        return false;
    }
    product = products[0]["id"];
    doc = nlohmann::json::parse(R"({
        "canvas": {"width": 400, "height": 300}, "widthMm": 58, "heightMm": 40,
        "elements": [
          {"id": "t", "type": "text", "x": 10, "y": 10, "w": 300, "h": 24,
           "text": "Net {{weight}} kg"},
          {"id": "b", "type": "barcode", "x": 10, "y": 60, "w": 300, "h": 80,
           "barcodeType": "code128", "value": "{{barcode}}"}]})");
    return true;
}

// Each iteration records pack `<tag>-<n>` (n counted on across calls, so numbers and job keys
// stay unique on one station) and prints its label; counters "median_ms" and "p99_ms". With a
// `pace`, iteration i starts no sooner than i paces after the first, the wait left out of the
// timing: the packs then spread over a span of time of the caller's choice, as a line's do.
inline void time_pack_road(benchmark::State& state, support::WebviewStation& station,
                           support::LoopbackPrinter& printer, int product,
                           const nlohmann::json& doc, const std::string& tag,
                           const std::string& barcode_prefix, int& n,
                           std::chrono::milliseconds pace = std::chrono::milliseconds(0)) {
    using namespace std::chrono_literals;
    std::vector<double> millis;
    const auto first = std::chrono::steady_clock::now();
    std::int64_t index = 0;
    for (auto _ : state) {
        if (pace.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_until(first + pace * index);
            state.ResumeTiming();
        }
        ++index;
        ++n;
        const auto start = std::chrono::steady_clock::now();
        const std::size_t before = printer.received().size();
        auto pack = station.call("desktop_record_pack",
                                 {{"number", tag + "-" + std::to_string(n)},
                                  {"box_number", tag + "X-" + std::to_string(n)},
                                  {"nomenclature_id", product},
                                  {"weight_netto", 1.25},
                                  {"weight_brutto", 1.3},
                                  {"barcode_value", barcode_prefix + std::to_string(100000 + n)}});
        const nlohmann::json config = {
            {"id", "pack"},      {"connection", "tcp"},
            {"ip", "127.0.0.1"}, {"port", printer.port()},
            {"protocol", "zpl"}, {"jobIdempotencyKey", tag + "-job-" + std::to_string(n)}};
        const nlohmann::json data = {{"weight", "1.250"},
                                     {"barcode", pack["value"]["barcodeValue"]}};
        auto sent = station.call("desktop_printer_generate_and_send",
                                 {{"config", config}, {"doc", doc}, {"data", data}});
        if (sent["ok"] != true) {
            state.SkipWithError("print failed");
            return;
        }
        const auto bytes = sent["value"]["generation"]["bytes"].get<std::size_t>();
        if (!printer.wait_for_bytes(before + bytes, 5s)) {
            state.SkipWithError("label did not arrive");
            return;
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

}  // namespace bench_commands
