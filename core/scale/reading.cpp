#include "core/scale/reading.h"

#include "core/scale/json_forms.h"

#include <algorithm>
#include <cmath>

namespace scale {

std::optional<ScaleReading> ReadingFilter::accept(ScaleReading reading, Clock::time_point now) {
    window_.push_back(reading.weight);
    while (window_.size() > window_size_) window_.pop_front();
    if (window_.size() == window_size_ && !reading.marked_unstable) {
        auto [lo, hi] = std::minmax_element(window_.begin(), window_.end());
        if (*hi - *lo <= kStabilitySpread) reading.stable = true;
    }
    bool publish = true;
    if (last_weight_) {
        bool stability_changed = reading.stable != *last_stable_;
        if (std::fabs(reading.weight - *last_weight_) <= kChangeThreshold) {
            publish = stability_changed;
        } else if (!stability_changed) {
            auto since = now > *last_publish_ ? now - *last_publish_ : Clock::duration::zero();
            publish = since >= std::chrono::milliseconds(kReadingThrottleMs);
        }
    }
    if (!publish) return std::nullopt;
    last_weight_ = reading.weight;
    last_stable_ = reading.stable;
    last_publish_ = now;
    return reading;
}

namespace {

// Filters one parsed reading and emits it while its worker is current.
void offer(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
           ReadingFilter& filter, const ScaleReading& reading) {
    auto accepted = filter.accept(reading);
    if (!accepted) {
        state.dropped_readings.fetch_add(1);
        return;
    }
    if (state.generation.load() != generation) return;
    state.emitted_readings.fetch_add(1);
    sink.emit({"scale-reading", reading_json(*accepted)});
}

}  // namespace

void publish_one(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                 ReadingFilter& filter, const ScaleReading& reading) {
    state.received_frames.fetch_add(1);
    offer(state, sink, generation, filter, reading);
}

bool publish_reading(ScaleState& state, common::RuntimeEventSink& sink, ScaleParserKind kind,
                     std::uint64_t generation, ReadingFilter& filter,
                     const std::vector<Frame>& frames) {
    bool any = false;
    for (const auto& frame : frames) {
        state.received_frames.fetch_add(1);
        auto parsed = parse_frame_checked(kind, frame);
        if (parsed.bad_checksum) state.bad_checksum_frames.fetch_add(1);
        if (!parsed.reading) continue;
        any = true;
        emit_scale_status(state, sink, generation, ScaleStatus::connected);
        offer(state, sink, generation, filter, *parsed.reading);
    }
    return any;
}

}  // namespace scale
