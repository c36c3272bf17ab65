// A stable weight becomes a recorded pack and a label whose last byte the loopback printer
// has received: the native pack road with a ZPL printer (goal: median under 5 ms, 99th
// percentile under 10 ms) and with an EPL printer, which gets the rasterised label (goal:
// median under 15 ms), beside the web view's road (record the pack, then generate and send
// its label) on the same station. Each ZPL road runs twice: at a printer that never answers
// its status (each label is taken at its TCP's word) and at one that answers about 1 ms after
// the query the station sends behind each label, as a plant's printer does once the station
// has learned that it answers. The ZPL road runs once more with the pan fed a scale reading as on
// a line, so that what the pan keeps is paid for on the road from the press to the label.
#include "core/common/event_sink.h"
#include "core/generator/native.h"
#include "core/operational/catalogue.h"
#include "core/operational/packs.h"
#include "core/persisted/printer_config.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "core/transfer/demo.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_raster/raster.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum class Status { never_answered, answered };

struct Bench {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    native_print::PrintServices services;
    json::Json printer_config;

    explicit Bench(const char* protocol, Status status = Status::never_answered) {
        station::StationOptions options;
        options.data_dir = dir.path();
        options.events = std::make_shared<common::NullEventSink>();
        auto opened = station::Station::open(std::move(options));
        if (!opened || !transfer::seed_demo_data(*(*opened)->persisted(), "bench")) std::abort();
        services = {*opened, std::make_shared<native_print::PrintState>(
                                 dir.path(), &(*opened)->printers()->store())};
        printer_config = {{"id", "bench"},          {"active", true},
                          {"name", "Bench"},        {"connection", "tcp"},
                          {"protocol", protocol},   {"ip", "127.0.0.1"},
                          {"port", printer.port()}, {"dpi", 203}};
        auto all = persisted::load_printer_config(*services.station->persisted());
        all["packPrinter"] = printer_config;
        if (!persisted::save_printer_config(*services.station->persisted(), all)) std::abort();
        if (status == Status::never_answered) return;
        printer.answer_status(support::kZplReadyStatus, 1ms);
        // The station asks once, as its status poll does, and from then on asks behind every
        // label.
        auto polled =
            printer::query_status_for_config_json(*services.station->printers(), printer_config);
        if (!polled || !polled->supports_bidirectional_status) std::abort();
    }
    ~Bench() { services.station->shutdown(); }
};

// A label that did not end accepted (uncertain, held, failed) is a fault of the road, not a
// slow sample: the run counts them and fails when there is any.
void report(benchmark::State& state, std::vector<double>& micros, int not_accepted) {
    state.counters["not_accepted"] = not_accepted;
    if (not_accepted > 0)
        state.SkipWithError(
            (std::to_string(not_accepted) + " labels did not end accepted").c_str());
    std::ranges::sort(micros);
    if (micros.empty()) return;
    state.counters["median_ms"] = micros[micros.size() / 2] / 1000;
    state.counters["p99_ms"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000;
}

void native_road(benchmark::State& state, const char* protocol,
                 Status status = Status::never_answered) {
    Bench bench(protocol, status);
    std::vector<double> micros;
    int not_accepted = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto printed = native_print::print_pack(bench.services, {"B", "15.01.2026", 1, 0.5});
        // The pack is recorded either way; its label is in the queue when it was not accepted.
        if (!printed || printed->uncertain || !printed->receipt) ++not_accepted;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros, not_accepted);
}

void BM_NativePackZpl(benchmark::State& state) {
    native_road(state, "zpl");
}

// The same road as on a line: the scale reads the pan empty, then the item settled on it, and
// the automatic print records the pan's load (the pan's pack kept in the pack's own transaction).
// The readings come through the station's sink, as the scale worker's do, before the clock runs.
void BM_NativePackZplOnThePan(benchmark::State& state) {
    Bench bench("zpl");
    const auto sink = bench.services.station->events();
    const auto reading = [&](double kg) {
        sink->emit({"scale-reading", nlohmann::ordered_json{{"weight", kg}, {"stable", true}}});
    };
    std::vector<double> micros;
    int not_accepted = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reading(0.0);
        // Items of a line weigh a little differently.
        const double kg = 0.5 + 0.01 * (++n % 20);
        reading(kg);
        state.ResumeTiming();
        const auto start = Clock::now();
        auto printed = native_print::print_pack(bench.services,
                                                {"B", "15.01.2026", 1, kg, pan::Asked::automatic});
        if (!printed || printed->pan_refused || printed->uncertain || !printed->receipt)
            ++not_accepted;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros, not_accepted);
}
void BM_NativePackEplRaster(benchmark::State& state) {
    native_road(state, "epl");
}
void BM_NativePackZplStatusAnswered(benchmark::State& state) {
    native_road(state, "zpl", Status::answered);
}

// The web view's road: the pack is recorded, then its label generated and sent under the key
// "record-pack:<id>", two calls with a window in between.
void web_road(benchmark::State& state, Status status) {
    Bench bench("zpl", status);
    auto& station = *bench.services.station;
    // The demo pack label, as the page would send it.
    auto label = operational::get_label(*station.database(), 1);
    if (!label || !*label) std::abort();
    const auto row = operational::row_json(**label);
    const auto doc = json::Json::parse(row["structure"].get<std::string>());
    std::vector<double> micros;
    int n = 0;
    int not_accepted = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ++n;
        operational::RecordPackPayload pack{.number = std::to_string(n),
                                            .box_number = std::to_string(n),
                                            .nomenclature_id = 1,
                                            .weight_netto = 0.5,
                                            .weight_brutto = 0.5,
                                            .barcode_value = "46000100500"};
        auto recorded = operational::record_pack(*station.database(), pack, std::nullopt);
        if (!recorded) {
            state.SkipWithError(recorded.error().text.c_str());
            return;
        }
        generator::GenerationPayload payload{
            bench.printer_config, doc, {{"name", "Сыр"}, {"barcode", recorded->barcode_value}}};
        auto stream = generator::generate_native_stream(*station.generator(), payload);
        auto config = printer::parse_device_config(bench.printer_config);
        printer::Bytes bytes;
        if (stream) {
            bytes.assign(stream->stream.begin(), stream->stream.end());
        } else {
            // The page rasterises where the generator asks for a bitmap; the station's own
            // rasteriser stands in for it here.
            auto raster =
                native_raster::rasterize_document({payload.config, payload.doc, payload.data});
            if (!raster) {
                state.SkipWithError(raster.error().text.c_str());
                return;
            }
            auto encoded = native_raster::encode_portable_raster("zpl", *raster, payload.config);
            if (!encoded || !config) {
                state.SkipWithError("encode");
                return;
            }
            bytes = std::move(*encoded);
        }
        config->job_idempotency_key = "record-pack:" + std::to_string(recorded->pack_id);
        auto receipt = printer::submit_print_job(*station.printers(), station.events(), *config,
                                                 printer::RawAction{std::move(bytes)});
        if (!receipt) ++not_accepted;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros, not_accepted);
}

void BM_WebRecordAndPrint(benchmark::State& state) {
    web_road(state, Status::never_answered);
}
void BM_WebRecordAndPrintStatusAnswered(benchmark::State& state) {
    web_road(state, Status::answered);
}

BENCHMARK(BM_NativePackZpl)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativePackZplOnThePan)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativePackEplRaster)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebRecordAndPrint)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativePackZplStatusAnswered)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebRecordAndPrintStatusAnswered)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
