// The web station's resident memory over the whole hostile suite on one station (the real
// program, started once): the hostile synchronisation templates (tests/support/hostile_sync.h)
// and the labels both rasterisers refuse or draw at their limits
// (tests/support/refused_labels.json), each pushed over the sync listener as product 1's pack
// label and printed by the page's three print calls at a loopback ZPL printer. Each body reports
// the station's resident memory before it, its peak over the push and the calls, and after it;
// the last row the start, the peak over the whole suite and what stays after it. Goal: back
// within 30 MB of the start after every body and after the whole suite.
//
//   scripts/build --target commands_hostile_memory_bench
//   MORVENKAST_TEST_SOURCE_DIR=$PWD build/bench/commands/commands_hostile_memory_bench
//
// The bodies run in order on the one station (a filter that leaves some out measures a shorter
// suite); each runs once, as the station meets it once.
#include "tests/native/native_raster/refused_labels.h"
#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Json = nlohmann::json;
constexpr double kMb = 1 << 20;

struct Web {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station{MORVENKAST_WEBVIEW_PROGRAM, dir.path()};
    int listener = 0;
    // The station's resident memory once it answered its first call, and the highest peak
    // any body reached.
    support::ProcessMemory start;
    std::uint64_t peak = 0;
    Web() {
        listener = support::sync_listener_port(station);
        start = support::process_memory(station.pid());
    }
};

Web& web() {
    static Web w;
    return w;
}

Json printer_config(int port) {
    return {{"id", "pack"},        {"active", true},    {"name", "Pack"},
            {"connection", "tcp"}, {"protocol", "zpl"}, {"ip", "127.0.0.1"},
            {"port", port},        {"dpi", 203},        {"jobIdempotencyKey", "hostile"}};
}

// The bodies in the order the station meets them.
std::vector<support::HostileSyncLabel> suite() {
    std::vector<support::HostileSyncLabel> bodies = support::hostile_sync_labels();
    const auto cases = native_raster::refused::load_cases();
    if (!cases) {
        std::fprintf(stderr, "hostile_memory_bench: %s\n", cases.error().c_str());
        return bodies;
    }
    for (const Json& c : *cases) {
        auto label = native_raster::refused::label_of(c);
        bodies.push_back({c["name"].get<std::string>(), std::move(label.doc), std::move(label.data),
                          c["refusal"].is_string() ? "refused" : ""});
    }
    return bodies;
}

void one_body(benchmark::State& state, const support::HostileSyncLabel& body) {
    Web& w = web();
    if (!w.station.ready() || w.listener == 0) {
        state.SkipWithError("the web station did not start");
        return;
    }
    const int pid = w.station.pid();
    support::ProcessMemory before, after;
    int refused = 0;
    for (auto _ : state) {
        // What the body is built into stays in this process; the station sees it only as the
        // server's document and the page's calls.
        state.PauseTiming();
        const Json document = support::hostile_sync_document(body);
        state.ResumeTiming();
        before = support::process_memory(pid);
        support::reset_peak_memory(pid);
        if (support::push_sync_document(w.listener, document) != 200) {
            state.SkipWithError("the station took no synchronisation");
            return;
        }
        // The template as the station stored it, which the page prints.
        const auto stored = w.station.call("desktop_get_label", 1)["value"];
        const Json doc = stored["structure"].is_string()
                             ? Json::parse(stored["structure"].get<std::string>())
                             : Json(stored["structure"]);
        Json data = body.extra_data.is_object() ? body.extra_data : Json::object();
        data["name"] = "Продукт 1 охлаждённый";
        const Json config = printer_config(w.printer.port());
        const auto call = [&](const char* command, const Json& payload) {
            const auto reply = Json::parse(
                w.station.post(command, Json{{"payload", payload}}.dump()), nullptr, false);
            refused += reply.is_object() && reply.value("ok", false) ? 0 : 1;
        };
        call("desktop_printer_plan_backend", {{"config", config}, {"doc", doc}});
        const Json request = {{"config", config}, {"doc", doc}, {"data", std::move(data)}};
        call("desktop_printer_plan_generation", request);
        call("desktop_printer_generate_and_send", request);
        after = support::process_memory(pid);
    }
    w.peak = std::max(w.peak, after.peak);
    state.counters["before_mb"] = static_cast<double>(before.resident) / kMb;
    state.counters["peak_mb"] = static_cast<double>(after.peak) / kMb;
    state.counters["after_mb"] = static_cast<double>(after.resident) / kMb;
    state.counters["over_start_mb"] =
        (static_cast<double>(after.resident) - static_cast<double>(w.start.resident)) / kMb;
    state.counters["calls_refused"] = refused;
}

void whole_suite(benchmark::State& state) {
    Web& w = web();
    support::ProcessMemory now;
    for (auto _ : state) now = support::process_memory(w.station.pid());
    state.counters["start_mb"] = static_cast<double>(w.start.resident) / kMb;
    state.counters["peak_mb"] = static_cast<double>(w.peak) / kMb;
    state.counters["after_mb"] = static_cast<double>(now.resident) / kMb;
    state.counters["over_start_mb"] =
        (static_cast<double>(now.resident) - static_cast<double>(w.start.resident)) / kMb;
}

const bool registered = [] {
    const auto bodies = std::make_shared<const std::vector<support::HostileSyncLabel>>(suite());
    for (std::size_t i = 0; i < bodies->size(); ++i) {
        benchmark::RegisterBenchmark(("BM_WebStationMemory/" + std::to_string(i)).c_str(),
                                     [bodies, i](benchmark::State& state) {
                                         state.SetLabel((*bodies)[i].name);
                                         one_body(state, (*bodies)[i]);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_WebStationMemory/whole_suite", whole_suite)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

}  // namespace
