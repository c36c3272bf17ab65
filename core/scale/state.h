#pragma once
// The one scale state of a running station, shared (by shared_ptr) between the host, the
// command layer and the worker thread: counters, the worker's generation, the stored status,
// the current reading and, behind the scale runtime mutex, the active configuration and the
// worker thread.
//
// The generation names the one worker whose events count: every start and every stop adds 1,
// and a worker whose number is no longer current emits nothing more. The runtime mutex is held
// only for short copies, never while waiting for the worker or doing I/O.
//
// Events: "scale-status" with the status text as a JSON string, through emit_scale_status.

#include "core/common/event_sink.h"
#include "core/scale/config.h"
#include "core/scale/parse.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace scale {

enum class ScaleStatus : std::uint8_t {
    disconnected = 0,
    reconnecting = 1,
    connecting = 2,
    connected = 3
};

std::string_view status_text(ScaleStatus status);

inline constexpr std::uint64_t kReadingThrottleMs = 120;

struct ScaleSummary {
    std::string status;
    bool worker_running = false;
    std::optional<std::string> connection_type;
    std::optional<std::string> protocol_id;
    std::uint64_t received_frames = 0;
    std::uint64_t emitted_readings = 0;
    std::uint64_t dropped_readings = 0;
    std::uint64_t reconnect_attempts = 0;
    std::uint64_t max_frame_buffer = 65536;
    std::uint64_t reading_throttle_ms = kReadingThrottleMs;
    // Binary frames dropped for a wrong checksum (not part of the JSON form).
    std::uint64_t bad_checksum_frames = 0;
};

// What the scale shows now: its status and, while it is connected, the reading published last.
// A page or screen that starts (or comes back) takes this instead of waiting for a change.
struct ScaleNow {
    ScaleStatus status = ScaleStatus::disconnected;
    std::optional<ScaleReading> reading;
};

class ScaleState {
  public:
    // A new state: counters and generation 0, no configuration, no worker, disconnected.
    static std::shared_ptr<ScaleState> create();
    ScaleState() = default;
    ScaleState(const ScaleState&) = delete;
    ScaleState& operator=(const ScaleState&) = delete;
    // Stops a running worker.
    ~ScaleState();

    // Counters of the current worker (reset by each start).
    std::atomic<std::uint64_t> received_frames{0};
    std::atomic<std::uint64_t> emitted_readings{0};
    std::atomic<std::uint64_t> dropped_readings{0};
    std::atomic<std::uint64_t> reconnect_attempts{0};
    std::atomic<std::uint64_t> bad_checksum_frames{0};
    std::atomic<std::uint64_t> generation{0};

    ScaleStatus current_status() const;
    // The status and the current reading, taken together.
    ScaleNow now() const;
    ScaleSummary summary() const;
    // The configuration the last start accepted (kept after a stop).
    std::optional<ScaleConfig> active_config() const;

    // Stops the current worker and waits for its thread to end. Keeps the status and the
    // active configuration.
    void stop_worker();

    // Starts and stops run one at a time under this lock (never the runtime lock, which
    // stays free for status reads while a stop waits for the thread).
    std::mutex& control_mutex() { return control_mutex_; }
    // stop_worker for a caller that holds control_mutex().
    void stop_current_worker();

    // Stores `status`; true when it differed from the stored one. Any status but connected
    // drops the current reading: a scale that is not connected shows none.
    bool store_status(ScaleStatus status);
    // Keeps `reading` as the current one while the worker numbered `generation` is current
    // and the scale connected; false otherwise.
    bool store_reading(std::uint64_t generation, const ScaleReading& reading);

    // Used by the start operation: stores the new worker's configuration and stop source and
    // the status reconnecting.
    void install(const ScaleConfig& config);
    // Stores the started thread; `finished` turns true when its body returns.
    void adopt_thread(std::jthread thread, std::shared_ptr<std::atomic<bool>> finished);
    // After a failed thread start: no worker, status disconnected.
    void abandon_start();

  private:
    std::mutex control_mutex_;
    mutable std::mutex runtime_mutex_;  // guards the five fields below
    std::optional<ScaleConfig> active_config_;
    std::optional<std::jthread> worker_;
    std::shared_ptr<std::atomic<bool>> worker_finished_;
    ScaleStatus status_ = ScaleStatus::disconnected;
    std::optional<ScaleReading> reading_;
};

// Stores and announces a status change of the worker numbered `generation`: nothing happens
// when that worker has been replaced or the status is unchanged; otherwise "scale-status" is
// emitted with the status text.
void emit_scale_status(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                       ScaleStatus status);

}  // namespace scale
