// The first label of a start at a ZPL printer that answers its status at once, in each rhythm a
// printer may answer in: each query, byte by byte, one answer per read, only the first query of
// a connection, every query twice. The question before the first label decides how the printer
// answers; goal: for every rhythm the first label is through within the printer's own answer
// (at once here, but for the byte-by-byte printer whose answers take a quarter of a second each)
// plus the station's listen after it (kStatusSettle, `listen_ms`), far from the 3 s wait behind
// a label, and later labels cost what they cost at a printer of their rhythm.
#include "core/printer/payloads.h"
#include "core/printer/status/query.h"
#include "tests/support/loopback_printer.h"

#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Rhythm = support::LoopbackPrinter::Rhythm;

std::filesystem::path fresh_db(int n) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("morvenkast-rhythm-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto db = dir / ("start-" + std::to_string(n) + ".db");
    std::filesystem::remove(db);
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return db;
}

const printer::Bytes kLabel = [] {
    const std::string zpl = "^XA^FO40,40^A0N,28,28^FDFirst label^FS^XZ";
    return printer::Bytes(zpl.begin(), zpl.end());
}();

void BM_FirstLabelAtARhythm(benchmark::State& state, Rhythm rhythm) {
    const printer::SharedSink sink = std::make_shared<common::NullEventSink>();
    std::vector<double> first_ms, later_ms;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        support::LoopbackPrinter printer;
        printer.answer_status(support::kZplReadyStatus);
        printer.answer_rhythm(rhythm);
        auto made = printer::init_transport_state(fresh_db(++n));
        if (!made) {
            state.SkipWithError(made.error().text.c_str());
            return;
        }
        const json::Json config = {{"id", "bench"},     {"connection", "tcp"},
                                   {"ip", "127.0.0.1"}, {"port", printer.port()},
                                   {"protocol", "zpl"}, {"tcpJobBoundary", "eof"}};
        state.ResumeTiming();
        for (int label = 0; label < 2; ++label) {
            const auto start = Clock::now();
            auto receipt = printer::submit_raw_bytes(**made, sink, config, kLabel);
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!receipt) {
                state.SkipWithError(receipt.error().text.c_str());
                return;
            }
            (label == 0 ? first_ms : later_ms).push_back(ms);
        }
    }
    std::sort(first_ms.begin(), first_ms.end());
    std::sort(later_ms.begin(), later_ms.end());
    state.counters["first_p50_ms"] = first_ms[first_ms.size() / 2];
    state.counters["first_max_ms"] = first_ms.back();
    state.counters["later_p50_ms"] = later_ms[later_ms.size() / 2];
    state.counters["listen_ms"] = static_cast<double>(printer::status::kStatusSettle.count());
}

BENCHMARK_CAPTURE(BM_FirstLabelAtARhythm, each_query, Rhythm::each_query)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstLabelAtARhythm, bytewise, Rhythm::bytewise)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstLabelAtARhythm, per_chunk, Rhythm::per_chunk)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstLabelAtARhythm, first_only, Rhythm::first_only)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstLabelAtARhythm, twice, Rhythm::twice)->Iterations(10)->UseRealTime();

}  // namespace
