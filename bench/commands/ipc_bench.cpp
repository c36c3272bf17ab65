// The command layer's cost over the station's IPC, measured against the real program:
//  - a trivial command (desktop_get_version) per round trip, beside a bare HTTP request to the
//    same server on the same kept-alive connection (goal: the command costs at most 1.5 times
//    the bare request);
//  - the record-and-print road, desktop_record_pack then desktop_printer_generate_and_send,
//    from the first call to the label's last byte at a loopback TCP printer (goal: median and
//    99th percentile under 10 ms).

#include "bench/commands/pack_road.h"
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
    int product = 0;
    Json doc;
    if (!bench_commands::seed_pack_road(state, f.station, product, doc)) return;
    int n = 0;
    bench_commands::time_pack_road(state, f.station, f.printer, product, doc, "B", "2000000", n);
}
BENCHMARK(BM_RecordAndPrint)->UseRealTime()->Iterations(300);

}  // namespace
