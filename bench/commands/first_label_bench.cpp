// The first label of a start at a ZPL printer that never answers its status, on the web
// station's road (the real program): the page asks the printer's status as its screen comes up
// and the operator presses at once, while that question still waits for its answer; then later
// labels to the same printer. Each first label is to the printer under settings the station has
// not printed with (a new name), so the station does not know yet whether it answers. Goal: the
// first label waits for one status question, not two one after the other: it ends within twice a
// later label's time after the screen's question ended (first_after_question_ms; a second
// question asked after the first would add its whole 3 s wait).

#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using namespace std::chrono_literals;

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

void BM_FirstLabelAtANeverAnsweringPrinter(benchmark::State& state) {
    support::TempDir dir;
    support::LoopbackPrinter printer;  // reads everything, answers nothing
    support::WebviewStation station(MORVENKAST_WEBVIEW_PROGRAM, dir.path());
    if (!station.ready()) {
        state.SkipWithError("the station did not start");
        return;
    }
    const Json doc = support::ordinary_label_doc("Net {{weight}} kg");
    std::vector<double> first, later, after_question;
    int run = 0;
    int not_accepted = 0;
    for (auto _ : state) {
        ++run;
        Json config = {{"id", "pack"},           {"name", "Line " + std::to_string(run)},
                       {"connection", "tcp"},    {"ip", "127.0.0.1"},
                       {"port", printer.port()}, {"protocol", "zpl"}};
        const auto label = [&](int n) {
            config["jobIdempotencyKey"] = "first-" + std::to_string(run) + "-" + std::to_string(n);
            const auto start = Clock::now();
            auto sent =
                station.call("desktop_printer_generate_and_send",
                             {{"config", config}, {"doc", doc}, {"data", {{"weight", "0.5"}}}});
            if (sent["ok"] != true) ++not_accepted;
            return millis_since(start);
        };
        // The screen's question, in flight once the printer took its connection.
        const std::size_t connected = printer.connections().size();
        auto question = std::async(std::launch::async, [&, asked = config] {
            station.call("desktop_printer_query_status", asked);
            return Clock::now();
        });
        if (!printer.wait_for_connections(connected + 1, 10s)) {
            state.SkipWithError("the screen's question did not reach the printer");
            return;
        }
        first.push_back(label(0));
        const auto first_end = Clock::now();
        const auto question_end = question.get();
        // Beyond the question (the printer's own answer wait): about nothing when the label took
        // its answer, the delivery's own question's wait when it asked a second one after it.
        after_question.push_back(
            std::chrono::duration<double, std::milli>(first_end - question_end).count());
        for (int n = 1; n <= 5; ++n) later.push_back(label(n));
    }
    const double first_ms = median(first);
    const double later_ms = median(later);
    state.counters["first_ms"] = first_ms;
    state.counters["later_ms"] = later_ms;
    state.counters["first_after_question_ms"] = median(after_question);
    state.counters["not_accepted"] = not_accepted;
    if (not_accepted > 0) state.SkipWithError("a label was not accepted");
}
BENCHMARK(BM_FirstLabelAtANeverAnsweringPrinter)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
