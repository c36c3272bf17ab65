// A label request as large as the input budget takes (7.9 MB: 250,000 data keys) through the
// real station's two print calls, desktop_printer_plan_generation and
// desktop_printer_generate_and_send, with the label's placeholders present in the data and
// missing from it. Goal: each call under 1 s, the pair under 2 s.

#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The station comes last so that it is destroyed first, while its folder and the printer it sends
// to still exist.
struct Fixture {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station{MORVENKAST_WEBVIEW_PROGRAM, dir.path()};
};

// One station serves both arguments, so the second run meets a program that has already handled
// the first.
Fixture& fixture() {
    static Fixture f;
    return f;
}

constexpr int kKeys = 250'000;

// The data: "k000000" .. "k249999", each an 18- or 19-character value: 7.9 MB of request.
Json large_data() {
    Json data = Json::object();
    // "k%06d" gives seven characters and the terminator for any index below a million, well within
    // the buffer.
    char key[16];
    for (int i = 0; i < kKeys; ++i) {
        std::snprintf(key, sizeof key, "k%06d", i);
        // "value-" and twelve digits make 18 characters, and three keys in five get an "x" more.
        // With quotes, key, colon and comma an entry averages 31.6 bytes, so 250,000 of them come
        // to 7.9 MB. Key k000042 holds "value-100000000042x".
        data[key] = "value-" + std::to_string(100'000'000'000 + i) + (i % 5 < 3 ? "x" : "");
    }
    return data;
}

// The same field goes into the text and the barcode, so both elements either find their value or
// miss it. The raw strings break off inside the braces, which close around the name as
// {{k000042}}.
Json label_doc(bool present) {
    const std::string field = present ? "k000042" : "not_in_the_data";
    return Json::parse(R"({
        "canvas": {"width": 400, "height": 300}, "widthMm": 58, "heightMm": 40,
        "elements": [
          {"id": "t", "type": "text", "x": 10, "y": 10, "w": 300, "h": 24,
           "text": "Net {{)" +
                       field + R"(}} kg"},
          {"id": "b", "type": "barcode", "x": 10, "y": 60, "w": 300, "h": 80,
           "barcodeType": "code128", "value": "{{)" +
                       field + R"(}}"}]})");
}

double millis_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_LargeLabelRequest(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.station.ready()) {
        state.SkipWithError("station did not start");
        return;
    }
    const bool present = state.range(0) == 1;
    const Json data = large_data();
    const Json doc = label_doc(present);
    Json config = {{"id", "large"},
                   {"connection", "tcp"},
                   {"ip", "127.0.0.1"},
                   {"port", f.printer.port()},
                   {"protocol", "zpl"}};
    // Serialised once, before the loop: the plan request carries no job key and can be repeated
    // unchanged.
    const std::string plan_body =
        Json{{"payload", {{"config", config}, {"doc", doc}, {"data", data}}}}.dump();
    state.counters["request_mb"] = static_cast<double>(plan_body.size()) / 1e6;
    // The printer's first label of the start waits for its status question; that is the
    // printer's road, not the request's, and is left out.
    static bool warmed = false;
    // Static, so a successful warm-up serves both arguments; after a refused one the next run
    // tries again. Its data is empty, which keeps the large request out of it.
    if (!warmed) {
        Json small = config;
        small["jobIdempotencyKey"] = "large-warm-up";
        const std::string body =
            Json{{"payload",
                  {{"config", small}, {"doc", label_doc(false)}, {"data", Json::object()}}}}
                .dump();
        warmed =
            f.station.post("desktop_printer_generate_and_send", body).starts_with(R"({"ok":true)");
    }
    // The worst of the runs is kept, since the goals are limits for each call.
    double plan_worst = 0, send_worst = 0, pair_worst = 0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string planned = f.station.post("desktop_printer_plan_generation", plan_body);
        const double plan_ms = millis_since(start);
        if (!planned.starts_with(R"({"ok":true)")) {
            state.SkipWithError(("plan refused: " + planned.substr(0, 200)).c_str());
            return;
        }
        // Serialising the second large body is this process's work and stays out of the reported
        // time; the plan's own time has already been taken.
        state.PauseTiming();
        // The counter restarts with each argument, so the argument is part of the key too:
        // "large-1-1" and "large-0-1" stay different jobs.
        config["jobIdempotencyKey"] =
            "large-" + std::to_string(present) + "-" + std::to_string(++n);
        const std::string send_body =
            Json{{"payload", {{"config", config}, {"doc", doc}, {"data", data}}}}.dump();
        state.ResumeTiming();
        const auto sent_at = std::chrono::steady_clock::now();
        const std::string sent = f.station.post("desktop_printer_generate_and_send", send_body);
        const double send_ms = millis_since(sent_at);
        if (!sent.starts_with(R"({"ok":true)")) {
            state.SkipWithError(("send refused: " + sent.substr(0, 200)).c_str());
            return;
        }
        plan_worst = std::max(plan_worst, plan_ms);
        send_worst = std::max(send_worst, send_ms);
        // The pair is summed within one iteration. With 300 + 500 ms and then 400 + 450 ms it is
        // 850, not the 900 that the two separate worst values would add up to.
        pair_worst = std::max(pair_worst, plan_ms + send_ms);
    }
    state.counters["plan_worst_ms"] = plan_worst;
    state.counters["send_worst_ms"] = send_worst;
    state.counters["pair_worst_ms"] = pair_worst;
}
// Real time is reported because the work is done in the station's process, whose processor time
// this one does not count.
BENCHMARK(BM_LargeLabelRequest)
    ->ArgName("placeholders_present")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
