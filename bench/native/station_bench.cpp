// The native station's start and tick, in-process on Qt's offscreen platform with the
// software renderer (as on a station without a GPU):
//   FirstFrame/empty   root state, window and first frame, no back end
//   FirstFrame/demo    the same plus the back end on the demo catalogue
//   Tick/1000          one tick draining 1,000 queued back-end messages
//   ProgramFirstFrame  the real morvenkast-native program, from its start to its first frame
//                      (the line its MORVENKAST_NATIVE_REPORT_FIRST_FRAME switch prints), on a
//                      fresh data folder
// Resident memory after the start is reported as the counter "rss_mb".

#include "core/transfer/demo.h"
#include "core/update/version.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/services.h"
#include "native/weighing/station_window.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

namespace {

double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Shows a fresh window and returns once its first frame has been drawn.
void first_frame(benchmark::State& state, bool with_backend) {
    for (auto _ : state) {
        state.PauseTiming();
        support::TempDir dir;
        if (with_backend) {
            // The demo catalogue, seeded before the clock runs, as a station tried out of the
            // box would have it.
            auto seeded = transfer::seed_demo_data(persisted::PersistedState(dir.path()),
                                                   update::program_version());
            if (!seeded) {
                state.SkipWithError(seeded.error().text.c_str());
                return;
            }
        }
        state.ResumeTiming();
        std::optional<native_ui::ProductionServices> services;
        if (with_backend) {
            auto built = native_ui::build_services(dir.path(), [](native_ui::RuntimeEvent) {});
            if (!built) {
                state.SkipWithError(built.error().text.c_str());
                return;
            }
            services = *built;
        }
        weighing::RootState root;
        QQmlApplicationEngine engine;
        auto window = weighing::create_station_window(engine, root);
        if (!window) {
            state.SkipWithError(window.error().text.c_str());
            return;
        }
        QEventLoop loop;
        QObject::connect(*window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        (*window)->show();
        loop.exec();
        state.PauseTiming();
        state.counters["rss_mb"] = resident_mb();
        if (services) services->station->shutdown();
        state.ResumeTiming();
    }
}

void BM_FirstFrameEmpty(benchmark::State& state) {
    first_frame(state, false);
}
BENCHMARK(BM_FirstFrameEmpty)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstFrameDemo(benchmark::State& state) {
    first_frame(state, true);
}
BENCHMARK(BM_FirstFrameDemo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Tick(benchmark::State& state) {
    weighing::RootState root;
    native_runtime::NativeRuntime runtime(root, nullptr, native_runtime::Switches{});
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i) {
            runtime.sender().send(native_runtime::RuntimeEventMessage{
                native_ui::LogRecord{"scale", i % 2 ? "INFO" : "WARN", "reading"}});
        }
        state.ResumeTiming();
        runtime.tick();
    }
}
BENCHMARK(BM_Tick)->Arg(1000)->Unit(benchmark::kMicrosecond);

#ifdef MORVENKAST_NATIVE_PROGRAM
// What a station operator waits for after starting the program: the process start, Qt, the
// back end on an empty data folder and the first frame of the window.
void BM_ProgramFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        support::TempDir dir;
        const std::string home = dir.path().string();
        state.ResumeTiming();
        support::ProgramRun run(MORVENKAST_NATIVE_PROGRAM, {},
                                {{"MORVENKAST_NATIVE_REPORT_FIRST_FRAME", "1"},
                                 {"MORVENKAST_DATA_DIR", home + "/data"},
                                 {"XDG_DATA_HOME", home + "/share"},
                                 {"MORVENKAST_INGRESS_PORT", "0"},
                                 {"MORVENKAST_DISCOVERY_PORT", "0"},
                                 {"MORVENKAST_DISCOVERY_TARGETS", "none"}});
        const bool drawn = run.wait_for_line("first frame", std::chrono::seconds(60)).has_value();
        state.PauseTiming();
        run.send_signal(SIGTERM);
        run.wait_exit(std::chrono::seconds(30));
        if (!drawn) {
            state.SkipWithError(("no first frame: " + run.output()).c_str());
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
