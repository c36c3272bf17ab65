/*
 * Holds what the host, the command layer and the worker share about the scale, and settles which
 * worker may still change it. Starts and stops are serialised by the control mutex, while the
 * runtime mutex covers short reads and writes of the stored fields. The generation is raised
 * before a worker is asked to stop, and emit_scale_status and store_reading compare against it, so
 * a replaced worker can no longer change what is shown.
 */
#include "core/scale/state.h"

#include "core/scale/frame_buffer.h"

namespace scale {

std::string_view status_text(ScaleStatus status) {
    switch (status) {
        case ScaleStatus::disconnected:
            return "disconnected";
        case ScaleStatus::reconnecting:
            return "reconnecting";
        case ScaleStatus::connecting:
            return "connecting";
        case ScaleStatus::connected:
            return "connected";
    }
    return "disconnected";
}

std::shared_ptr<ScaleState> ScaleState::create() {
    return std::make_shared<ScaleState>();
}

// A worker holds a plain reference to this state, so its thread has to end before the members are
// destroyed.
ScaleState::~ScaleState() {
    stop_worker();
}

ScaleStatus ScaleState::current_status() const {
    std::lock_guard lock(runtime_mutex_);
    return status_;
}

ScaleNow ScaleState::now() const {
    std::lock_guard lock(runtime_mutex_);
    return {status_, reading_};
}

std::optional<ScaleConfig> ScaleState::active_config() const {
    std::lock_guard lock(runtime_mutex_);
    return active_config_;
}

ScaleSummary ScaleState::summary() const {
    ScaleSummary s;
    {
        std::lock_guard lock(runtime_mutex_);
        s.status = std::string(status_text(status_));
        // A thread whose body has returned may still be waiting for its join; the finished flag
        // makes it count as not running.
        s.worker_running = worker_.has_value() && worker_finished_ && !worker_finished_->load();
        if (active_config_) {
            s.connection_type = active_config_->type;
            s.protocol_id = active_config_->protocol_id;
        }
    }
    // The counters are read one by one without the lock, so a summary taken while frames arrive
    // may mix slightly different moments.
    s.received_frames = received_frames.load();
    s.emitted_readings = emitted_readings.load();
    s.dropped_readings = dropped_readings.load();
    s.reconnect_attempts = reconnect_attempts.load();
    s.max_frame_buffer = kMaxFrameBuffer;
    s.bad_checksum_frames = bad_checksum_frames.load();
    return s;
}

void ScaleState::stop_worker() {
    std::lock_guard control(control_mutex_);
    stop_current_worker();
}

void ScaleState::stop_current_worker() {
    // Raise the generation first, so the old worker's late events are dropped even before it
    // notices the stop request.
    generation.fetch_add(1);
    std::optional<std::jthread> worker;
    {
        std::lock_guard lock(runtime_mutex_);
        // The handle is moved out so that the join below runs without the runtime mutex. The
        // worker takes that mutex in store_status and store_reading, and joining under it would
        // deadlock.
        worker.swap(worker_);
        worker_finished_.reset();
    }
    if (worker) {
        worker->request_stop();
        if (worker->joinable()) worker->join();
    }
    // No worker reads the scale now: what it published last is no current reading.
    std::lock_guard lock(runtime_mutex_);
    reading_.reset();
}

bool ScaleState::store_status(ScaleStatus status) {
    std::lock_guard lock(runtime_mutex_);
    if (status_ == status) return false;
    status_ = status;
    if (status != ScaleStatus::connected) reading_.reset();
    return true;
}

bool ScaleState::store_reading(std::uint64_t generation, const ScaleReading& reading) {
    std::lock_guard lock(runtime_mutex_);
    // The parameter hides the member of the same name, hence this->. Both conditions are tested
    // under the lock that guards the write, so the status cannot change in between.
    if (this->generation.load() != generation || status_ != ScaleStatus::connected) return false;
    reading_ = reading;
    return true;
}

void ScaleState::install(const ScaleConfig& config) {
    std::lock_guard lock(runtime_mutex_);
    active_config_ = config;
    // Since reconnecting is already stored here, the new worker's first reconnecting status counts
    // as unchanged and emits nothing; start_scale_worker sends that event itself.
    status_ = ScaleStatus::reconnecting;
    reading_.reset();
}

void ScaleState::adopt_thread(std::jthread thread, std::shared_ptr<std::atomic<bool>> finished) {
    std::optional<std::jthread> previous;
    {
        std::lock_guard lock(runtime_mutex_);
        previous.swap(worker_);
        worker_ = std::move(thread);
        worker_finished_ = std::move(finished);
    }
    // Starts run one at a time after a stop, so nothing is left here; should a handle remain,
    // its worker is outdated and is ended rather than left running against this state.
    if (previous && previous->joinable()) {
        previous->request_stop();
        previous->join();
    }
}

// The configuration from install stays in place, so active_config still returns it after a failed
// start.
void ScaleState::abandon_start() {
    std::lock_guard lock(runtime_mutex_);
    status_ = ScaleStatus::disconnected;
    reading_.reset();
}

void emit_scale_status(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                       ScaleStatus status) {
    if (state.generation.load() != generation) return;
    // An unchanged status ends here, so callers may report connected for each frame without
    // flooding the host.
    if (!state.store_status(status)) return;
    sink.emit({"scale-status", nlohmann::json(std::string(status_text(status)))});
}

}  // namespace scale
