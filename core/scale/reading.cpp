/*
 * Thins parsed scale readings into "scale-reading" events. The publish functions count the input
 * and pass it through the filter, which compares it with the last published reading; what passes
 * is stored in ScaleState and emitted while the caller's generation is current. A move refused
 * only for coming too soon waits in the filter until publish_held finds the throttle interval
 * over, so the worker has to call that regularly.
 */
#include "core/scale/reading.h"

#include "core/scale/json_forms.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace scale {

std::optional<ScaleReading> ReadingFilter::accept(ScaleReading reading, Clock::time_point now) {
    window_.push_back(reading.weight);
    while (window_.size() > window_size_) window_.pop_front();
    // A reading marked unstable still enters the window but is not raised by it. With a window of
    // 3, the weights 1.000, 1.002 and 1.004 spread by 0.004, so the third becomes stable.
    if (window_.size() == window_size_ && !reading.marked_unstable) {
        auto [lo, hi] = std::minmax_element(window_.begin(), window_.end());
        if (*hi - *lo <= kStabilitySpread) reading.stable = true;
    }
    bool publish = true;
    bool too_soon = false;
    if (last_weight_) {
        bool stability_changed = reading.stable != *last_stable_;
        // The comparison is with the last published weight, not the last received one, so slow
        // drift adds up: after 1.0000, a 1.0004 is suppressed but a following 1.0008 counts as a
        // move. A change of stability skips the throttle.
        if (std::fabs(reading.weight - *last_weight_) <= kChangeThreshold) {
            publish = stability_changed;
        } else if (!stability_changed) {
            auto since = now > *last_publish_ ? now - *last_publish_ : Clock::duration::zero();
            publish = since >= std::chrono::milliseconds(kReadingThrottleMs);
            too_soon = !publish;
        }
    }
    // Only a move is kept for later; a reading back at the published one makes it old news.
    held_ = too_soon ? std::optional(reading) : std::nullopt;
    if (!publish) return std::nullopt;
    last_weight_ = reading.weight;
    last_stable_ = reading.stable;
    last_publish_ = now;
    return reading;
}

std::optional<ScaleReading> ReadingFilter::take_held(Clock::time_point now) {
    if (!held_ || !last_publish_ ||
        now - *last_publish_ < std::chrono::milliseconds(kReadingThrottleMs))
        return std::nullopt;
    // Emptying held_ tells the move once; recording it as published restarts the interval and
    // makes it the base for the next accept.
    auto reading = *std::exchange(held_, std::nullopt);
    last_weight_ = reading.weight;
    last_stable_ = reading.stable;
    last_publish_ = now;
    return reading;
}

namespace {

// Keeps and tells one reading the filter passed, while its worker is current.
void tell(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
          const ScaleReading& reading) {
    if (state.generation.load() != generation) return;
    // Kept before it is told, so whoever asks after the event has it.
    (void)state.store_reading(generation, reading);
    state.emitted_readings.fetch_add(1);
    sink.emit({"scale-reading", reading_json(reading)});
}

// Filters one parsed reading and emits it while its worker is current.
void offer(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
           ReadingFilter& filter, const ScaleReading& reading) {
    auto accepted = filter.accept(reading);
    if (!accepted) {
        // A held-back move counts as dropped here and again as emitted if publish_held tells it
        // later.
        state.dropped_readings.fetch_add(1);
        return;
    }
    tell(state, sink, generation, *accepted);
}

}  // namespace

void publish_held(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                  ReadingFilter& filter) {
    if (auto held = filter.take_held(ReadingFilter::Clock::now()))
        tell(state, sink, generation, *held);
}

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
        // The status must come before the reading, because store_reading refuses a reading while
        // the status is not connected.
        emit_scale_status(state, sink, generation, ScaleStatus::connected);
        offer(state, sink, generation, filter, *parsed.reading);
    }
    return any;
}

}  // namespace scale
