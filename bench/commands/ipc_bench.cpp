// The command layer's cost over the station's IPC, measured against the real program:
//  - a trivial command (desktop_get_version) per round trip, beside a bare HTTP request to the
//    same server on the same kept-alive connection (goal: the command costs at most 1.5 times
//    the bare request);
//  - the record-and-print road, desktop_record_pack then desktop_printer_generate_and_send,
//    from the first call to the label's last byte at a loopback TCP printer (goal: median and
//    99th percentile under 10 ms).

#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
constexpr const char* kToken = "station-test-token";

struct Fixture {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station{MORVENKAST_WEBVIEW_PROGRAM, dir.path()};
};

// Built on first use and stopped (with the station) when the program ends.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BareHttpRequest(benchmark::State& state) {
    httplib::Client client("127.0.0.1", fixture().station.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto res = client.Get("/ipc-bench-missing-asset");
        if (!res) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareHttpRequest)->UseRealTime();

void BM_TrivialCommand(benchmark::State& state) {
    httplib::Client client("127.0.0.1", fixture().station.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers{{"X-Morvenkast-Token", kToken}};
    for (auto _ : state) {
        auto res = client.Post("/ipc/desktop_get_version", headers, "{}", "application/json");
        if (!res || res->body != R"({"ok":true,"value":"2.0.4"})")
            state.SkipWithError("bad answer");
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrivialCommand)->UseRealTime();

// The same request for a name no command has: the IPC road without the hop to the main thread.
void BM_UnknownCommand(benchmark::State& state) {
    httplib::Client client("127.0.0.1", fixture().station.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers{{"X-Morvenkast-Token", kToken}};
    for (auto _ : state) {
        auto res = client.Post("/ipc/desktop_no_such_command", headers, "{}", "application/json");
        if (!res) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnknownCommand)->UseRealTime();

void BM_RecordAndPrint(benchmark::State& state) {
    Fixture& f = fixture();
    f.station.invoke("desktop_seed_demo_data");
    const auto products = f.station.invoke("desktop_get_products")["value"];
    if (products.empty()) {
        state.SkipWithError("no demo products");
        return;
    }
    const int product = products[0]["id"];
    const Json doc = Json::parse(R"({
        "canvas": {"width": 400, "height": 300}, "widthMm": 58, "heightMm": 40,
        "elements": [
          {"id": "t", "type": "text", "x": 10, "y": 10, "w": 300, "h": 24,
           "text": "Net {{weight}} kg"},
          {"id": "b", "type": "barcode", "x": 10, "y": 60, "w": 300, "h": 80,
           "barcodeType": "code128", "value": "{{barcode}}"}]})");
    std::vector<double> millis;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const auto start = std::chrono::steady_clock::now();
        const std::size_t before = f.printer.received().size();
        auto pack = f.station.call("desktop_record_pack",
                                   {{"number", "B-" + std::to_string(n)},
                                    {"box_number", "BX-" + std::to_string(n)},
                                    {"nomenclature_id", product},
                                    {"weight_netto", 1.25},
                                    {"weight_brutto", 1.3},
                                    {"barcode_value", "2000000" + std::to_string(100000 + n)}});
        const Json config = {
            {"id", "pack"},      {"connection", "tcp"},
            {"ip", "127.0.0.1"}, {"port", f.printer.port()},
            {"protocol", "zpl"}, {"jobIdempotencyKey", "bench-" + std::to_string(n)}};
        const Json data = {{"weight", "1.250"}, {"barcode", pack["value"]["barcodeValue"]}};
        auto sent = f.station.call("desktop_printer_generate_and_send",
                                   {{"config", config}, {"doc", doc}, {"data", data}});
        if (sent["ok"] != true) {
            state.SkipWithError("print failed");
            return;
        }
        const auto bytes = sent["value"]["generation"]["bytes"].get<std::size_t>();
        if (!f.printer.wait_for_bytes(before + bytes, 5s)) {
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
BENCHMARK(BM_RecordAndPrint)->UseRealTime()->Iterations(300);

}  // namespace
