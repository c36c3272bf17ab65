#pragma once
// The telemetry state of a running web-view station: counters, last success and last error,
// the worker thread and what the worker needs of the rest of the station.
//
// Created once by the program's set-up and shared (shared_ptr) by the set-up, the worker
// thread "morvenkast-telemetry", the telemetry commands, the log sink and the shutdown
// thread. The outbox folder "outbox" and the cursor file "report_state.json" lie in the data
// directory of the PersistedState it is given, which must outlive it.
//
// Locks: the cycle lock is held for a whole report cycle or the shutdown report (network
// requests included); the worker lock only briefly, never while joining; the wake lock
// guards the wake flag; last success and last error each have their own mutex. Counters are
// atomic. The worker ends on its thread's stop request, which also ends its wait.
//
// The summaries of other subsystems (network, ingress, scale, printer transport, durable
// print queue, generator) and the server status come through TelemetryOptions, wired by the
// program's set-up; a hook left empty gives null (or, for the server status,
// "disconnected").

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/network/http_client.h"
#include "core/persisted/state.h"
#include "core/telemetry/report.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace telemetry {

inline constexpr std::uint64_t kOutboxFileLimit = 256;
inline constexpr std::uint64_t kOutboxByteLimit = 268435456;
inline constexpr std::uint64_t kReportPayloadLimit = 67108864;

struct TelemetryOptions {
    std::string version;  // the program version text, carried by every event
    // The runtime log of the program (level "INFO", "WARN" or "ERROR"). Never the event
    // sink: a line logged there would come back as a telemetry event.
    std::function<void(std::string_view level, std::string_view message)> runtime_log;
    std::function<bool()> server_connected;  // !network::server_status of the network worker
    // Report uploads go through the network worker's client and its time-outs.
    network::HttpClient http_client;

    std::function<json::OrderedJson()> network_summary;
    std::function<json::OrderedJson()> ingress_summary;
    std::function<json::OrderedJson()> scale_summary;
    std::function<json::OrderedJson()> printer_transport_summary;
    std::function<common::Result<json::OrderedJson>()> durable_summary;
    std::function<json::OrderedJson()> generator_summary;

    // None: report_interval(). The first cycle comes `first_cycle_after` the worker's start;
    // the worker looks at the server status and the stop flag at least every `poll`.
    std::optional<std::chrono::milliseconds> interval;
    std::chrono::milliseconds first_cycle_after{8000};
    std::chrono::milliseconds poll{2000};
};

// MORVENKAST_TELEMETRY_INTERVAL_MS: an optional "+" and ASCII digits (64-bit), clamped to
// 60000..3600000; anything else, or unset, gives 300 s.
std::chrono::milliseconds report_interval();

struct TelemetrySummary {
    bool workerRunning = false;
    bool autoReportEnabled = true;
    std::uint64_t intervalMs = 0;
    std::uint64_t uptimeMs = 0;
    std::uint64_t recordedEvents = 0;
    std::uint64_t reportCycles = 0;
    std::uint64_t sentReports = 0;
    std::uint64_t spooledReports = 0;
    std::uint64_t retriedReports = 0;
    std::uint64_t failedReports = 0;
    std::uint64_t deferredWithoutIdentity = 0;
    std::uint64_t pendingFiles = 0;
    std::uint64_t pendingBytes = 0;
    std::uint64_t outboxFileLimit = kOutboxFileLimit;
    std::uint64_t outboxByteLimit = kOutboxByteLimit;
    std::optional<std::string> lastSuccessAt;
    std::optional<std::string> lastError;
};

// Keys in the order of the members above.
json::OrderedJson serialize_summary(const TelemetrySummary& summary);

class TelemetryState {
  public:
    TelemetryState(const persisted::PersistedState& persisted, TelemetryOptions options);
    ~TelemetryState();  // stops a running worker (without the shutdown report)
    TelemetryState(const TelemetryState&) = delete;
    TelemetryState& operator=(const TelemetryState&) = delete;

    const persisted::PersistedState& persisted() const { return persisted_; }
    const std::filesystem::path& data_dir() const { return persisted_.data_dir(); }
    std::filesystem::path outbox_dir() const { return data_dir() / "outbox"; }
    std::filesystem::path cursor_path() const { return data_dir() / kCursorFile; }
    const TelemetryOptions& options() const { return options_; }
    std::chrono::milliseconds interval() const { return interval_; }
    std::uint64_t uptime_ms() const;

    // The printer settings object (its "autoReport", "serverIp", "language").
    json::Json printer_settings() const;
    // "autoReport" unless it is the Boolean false.
    bool auto_report_enabled() const;
    bool server_connected() const;
    void runtime_log(std::string_view level, std::string_view message) const;

    std::optional<std::string> last_success() const;
    std::optional<std::string> last_error() const;
    // The text cleaned to at most 1,024 characters.
    void set_last_error(std::string_view text);
    // Last success = now, last error cleared.
    void mark_delivery_success();

    std::atomic<std::uint64_t> recordedEvents{0};
    std::atomic<std::uint64_t> reportCycles{0};
    std::atomic<std::uint64_t> sentReports{0};
    std::atomic<std::uint64_t> spooledReports{0};
    std::atomic<std::uint64_t> retriedReports{0};
    std::atomic<std::uint64_t> failedReports{0};
    std::atomic<std::uint64_t> deferredWithoutIdentity{0};

  private:
    friend common::Status start_telemetry_worker(TelemetryState& state);
    friend void telemetry_worker_loop(TelemetryState& state, const std::stop_token& stop);
    friend common::Status run_telemetry_cycle(TelemetryState& state, std::string_view reason);
    friend void stop_telemetry(TelemetryState& state);
    friend TelemetrySummary telemetry_summary(TelemetryState& state);

    // Waits up to `wait` for a wake-up or a stop request; true when woken (the flag is then
    // cleared).
    bool wait_for_wake(std::chrono::milliseconds wait, const std::stop_token& stop);
    void stop_worker_thread();

    const persisted::PersistedState& persisted_;
    TelemetryOptions options_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::milliseconds interval_;

    std::mutex wake_lock_;
    bool wake_flag_ = false;
    std::condition_variable_any wake_condition_;

    std::mutex worker_lock_;
    std::optional<std::jthread> worker_;
    std::shared_ptr<std::atomic<bool>> worker_finished_;

    mutable std::mutex last_success_lock_;
    std::optional<std::string> last_success_;
    mutable std::mutex last_error_lock_;
    std::optional<std::string> last_error_;

    std::mutex cycle_lock_;
};

// failedReports + 1, last error, and "production telemetry: <error>" at level "ERROR".
void record_cycle_failure(TelemetryState& state, std::string_view error);

}  // namespace telemetry
