// Time from the last byte of a frame written into a pseudo-terminal to the reading being
// published by the worker. Reported per run as the median and the 99th percentile.
#include "core/scale/worker.h"
#include "platform/serial/serial.h"
#include "tests/support/pty_pair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class TimingSink final : public common::RuntimeEventSink {
  public:
    void emit(const common::RuntimeEvent& event) override {
        if (event.name != "scale-reading") return;
        auto now = Clock::now();
        std::lock_guard lock(mutex_);
        published_.push_back(now);
        cv_.notify_all();
    }
    void log(std::string_view, std::string_view, std::string_view) override {}

    // Waits for the n-th publication (1-based) and returns its time.
    std::optional<Clock::time_point> wait_for(std::size_t n, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, limit, [&] { return published_.size() >= n; })) return {};
        return published_[n - 1];
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return published_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Clock::time_point> published_;
};

void BM_PtyFrameToPublishedReading(benchmark::State& state) {
    support::PtyPair pair;
    auto device = platform::serial::SerialPort::open(pair.device_end(), {});
    if (!device) {
        state.SkipWithError(device.error().text.c_str());
        return;
    }
    auto scale_state = scale::ScaleState::create();
    auto sink = std::make_shared<TimingSink>();
    scale::ScaleConfig config;
    config.type = "serial";
    config.protocol_id = "cas_simple";
    config.path = pair.station_end();
    config.polling_interval = 60000;  // one poll only: the device end is never read
    if (auto started = scale::start_scale_worker(*scale_state, sink, config); !started) {
        state.SkipWithError(started.error().text.c_str());
        return;
    }
    // Alternating stability makes every frame news, so none is held back by the filter.
    const std::string frames[] = {"ST,GS,+1.000kg\r\n", "US,GS,+1.000kg\r\n"};
    std::vector<double> micros;
    std::size_t n = sink->count();
    for (auto _ : state) {
        const auto& f = frames[n % 2];
        auto span = std::span(reinterpret_cast<const std::uint8_t*>(f.data()), f.size());
        if (!device->write_all(span)) break;
        auto written = Clock::now();
        auto published = sink->wait_for(++n, std::chrono::milliseconds(2000));
        if (!published) {
            state.SkipWithError("reading not published");
            break;
        }
        auto latency = std::chrono::duration<double, std::micro>(*published - written).count();
        micros.push_back(std::max(latency, 0.0));
        state.SetIterationTime(latency / 1e6);
    }
    scale::disconnect_scale(*scale_state, *sink);
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_PtyFrameToPublishedReading)->UseManualTime()->Iterations(500);

}  // namespace
