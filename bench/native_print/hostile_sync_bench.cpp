// The hostile synchronisation suite (tests/support/hostile_sync.h) pushed over the sync
// listener, then printed: on the web station (the real program) by the page's three print calls,
// the route plan, the generation plan and generate-and-send, and on the native station (in this
// process) by its pack road, in the same run. Each reports the time of the print calls, the peak
// of the resident memory over them and what stays resident after them, both beside where the
// process was before, and the longest of the web station's calls alone. Goal: within 2 s and
// 300 MB, no call of the web station over 1 s, and back within 30 MB (the native station ends
// within about 20 MB).
#include "core/common/event_sink.h"
#include "core/persisted/printer_config.h"
#include "native/native_print/pack/pack_road.h"
#include "platform/memory/memory.h"
#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
constexpr double kMb = 1 << 20;

Json printer_config(int port) {
    return {{"id", "pack"},      {"active", true},    {"name", "Pack"}, {"connection", "tcp"},
            {"protocol", "zpl"}, {"ip", "127.0.0.1"}, {"port", port},   {"dpi", 203}};
}

// What `pid` did over `push` (the synchronisation) and then `print` (the print calls), as
// counters: the time of the print calls, the peak of the resident memory over them and what
// stayed resident after the push and after the calls, each beside where the process was before
// the push.
template <class Push, class Print>
void measure(benchmark::State& state, int pid, Push&& push, Print&& print) {
    double millis = 0;
    support::ProcessMemory rest, pushed, after;
    for (auto _ : state) {
        rest = support::process_memory(pid);
        if (!push()) {
            state.SkipWithError("the station took no synchronisation");
            return;
        }
        pushed = support::process_memory(pid);
        support::reset_peak_memory(pid);
        const auto start = Clock::now();
        print();
        millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        after = support::process_memory(pid);
    }
    const auto over = [&](std::uint64_t bytes) {
        return (static_cast<double>(bytes) - static_cast<double>(rest.resident)) / kMb;
    };
    state.counters["calls_ms"] = millis;
    state.counters["resident_mb"] = static_cast<double>(rest.resident) / kMb;
    state.counters["after_push_mb"] = over(pushed.resident);
    state.counters["peak_mb"] = over(std::max(after.peak, pushed.resident));
    state.counters["kept_mb"] = over(after.resident);
}

struct Web {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station{MORVENKAST_WEBVIEW_PROGRAM, dir.path()};
    int listener = 0;
    Web() { listener = support::sync_listener_port(station); }
};

Web& web() {
    static Web w;
    return w;
}

void web_calls(benchmark::State& state, const support::HostileSyncLabel& label) {
    Web& w = web();
    if (!w.station.ready() || w.listener == 0) {
        state.SkipWithError("the web station did not start");
        return;
    }
    const Json document = support::hostile_sync_document(label);
    // The calls' bodies as the page writes them, written here before the calls are timed.
    std::string plan_body, request_body;
    int refused = 0;
    // Each call alone as well: the page waits on each in turn, and none may hold it past 1 s.
    double longest_call_ms = 0;
    measure(
        state, w.station.pid(),
        [&] {
            if (support::push_sync_document(w.listener, document) != 200) return false;
            // The template as the station stored it, which the page prints.
            const auto stored = w.station.call("desktop_get_label", 1)["value"];
            const Json doc = Json::parse(stored["structure"].get<std::string>());
            Json data = label.extra_data;
            data["name"] = "Продукт 1 охлаждённый";
            Json config = printer_config(w.printer.port());
            config["jobIdempotencyKey"] = "hostile";
            plan_body = Json{{"payload", {{"config", config}, {"doc", doc}}}}.dump();
            request_body =
                Json{{"payload", {{"config", config}, {"doc", doc}, {"data", data}}}}.dump();
            return true;
        },
        [&] {
            const auto call = [&](const char* command, const std::string& body) {
                const auto start = Clock::now();
                const auto reply = Json::parse(w.station.post(command, body), nullptr, false);
                longest_call_ms = std::max(
                    longest_call_ms,
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                refused += reply.is_object() && reply.value("ok", false) ? 0 : 1;
            };
            call("desktop_printer_plan_backend", plan_body);
            call("desktop_printer_plan_generation", request_body);
            call("desktop_printer_generate_and_send", request_body);
        });
    state.counters["calls_refused"] = refused;
    state.counters["longest_call_ms"] = longest_call_ms;
    if (!w.printer.received().empty()) state.SkipWithError("the hostile label reached the printer");
}

struct Native {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    native_print::PrintServices services;
    Native() {
        station::StationOptions options;
        options.data_dir = dir.path();
        options.events = std::make_shared<common::NullEventSink>();
        options.program_version = "2.0.4";  // the server's documents ask for 1.3.0 or later
        options.ingress.bind_host = "127.0.0.1";
        options.ingress.port = 0;
        auto opened = station::Station::open(std::move(options));
        if (!opened || !(*opened)->start_ingress()) std::abort();
        services = {*opened, std::make_shared<native_print::PrintState>(
                                 dir.path(), &(*opened)->printers()->store())};
        auto all = persisted::load_printer_config(*services.station->persisted());
        all["packPrinter"] = printer_config(printer.port());
        if (!persisted::save_printer_config(*services.station->persisted(), all)) std::abort();
    }
    ~Native() { services.station->shutdown(); }
};

Native& native() {
    static Native n;
    return n;
}

void native_road(benchmark::State& state, const support::HostileSyncLabel& label) {
    Native& n = native();
    const Json document = support::hostile_sync_document(label);
    // This process holds the suite and what earlier runs freed: the native station is measured
    // from a process that gave back what it does not hold.
    platform::memory::give_back_free_memory();
    bool printed = false;
    measure(
        state, static_cast<int>(::getpid()),
        [&] {
            return support::push_sync_document(n.services.station->ingress()->bound_port(),
                                               document) == 200;
        },
        [&] {
            // On a worker, as the station prints.
            std::thread([&] {
                printed =
                    native_print::print_pack(n.services, {"B", "15.01.2026", 1, 0.5}).has_value();
            }).join();
        });
    state.counters["calls_refused"] = printed ? 0 : 1;
    if (!n.printer.received().empty()) state.SkipWithError("the hostile label reached the printer");
}

const bool registered = [] {
    // Built once: the suite takes a while to build.
    auto labels = std::make_shared<std::vector<support::HostileSyncLabel>>();
    const auto suite = [labels]() -> const std::vector<support::HostileSyncLabel>& {
        if (labels->empty()) *labels = support::hostile_sync_labels();
        return *labels;
    };
    for (std::size_t i = 0; i < 4; ++i) {
        for (const char* station : {"web", "native"}) {
            const bool on_web = std::string_view(station) == "web";
            benchmark::RegisterBenchmark(
                ("BM_HostileSync/" + std::to_string(i) + "/" + station).c_str(),
                [suite, i, on_web](benchmark::State& state) {
                    const auto& label = suite().at(i);
                    state.SetLabel(label.name);
                    on_web ? web_calls(state, label) : native_road(state, label);
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace
