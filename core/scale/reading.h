#pragma once
// Between the parser and the host: the reading filter decides stability over the last
// readings and suppresses readings that carry no news, so a scale sending many frames per
// second gives a calm stream of "scale-reading" events. A reading that the scale itself marks
// as moving is never made stable by the window.
//
// A filter belongs to one connection run (or simulator run) and to the worker thread.

#include "core/common/event_sink.h"
#include "core/scale/frame_buffer.h"
#include "core/scale/parse.h"
#include "core/scale/state.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace scale {

inline constexpr double kStabilitySpread = 0.005;
inline constexpr double kChangeThreshold = 0.0005;

class ReadingFilter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ReadingFilter(std::uint64_t window_size) : window_size_(window_size) {}

    // The reading to publish (its stable flag possibly raised) or nothing (suppressed).
    std::optional<ScaleReading> accept(ScaleReading reading) {
        return accept(reading, Clock::now());
    }
    std::optional<ScaleReading> accept(ScaleReading reading, Clock::time_point now);
    // A move held back because it came too soon after the last publication, once the throttle
    // interval has passed and nothing newer came: a scale that sends only on change repeats
    // no frame, and its last weight would otherwise never be told.
    std::optional<ScaleReading> take_held(Clock::time_point now);

  private:
    std::deque<double> window_;
    std::uint64_t window_size_;
    std::optional<double> last_weight_;
    std::optional<bool> last_stable_;
    std::optional<Clock::time_point> last_publish_;
    std::optional<ScaleReading> held_;
};

// Counts and publishes one reading that did not come from a frame (the simulator): adds to
// receivedFrames, passes the filter, emits "scale-reading" while `generation` is current.
void publish_one(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                 ReadingFilter& filter, const ScaleReading& reading);

// Publishes the filter's held-back move when its time has come (take_held), as publish_one
// does without counting a frame.
void publish_held(ScaleState& state, common::RuntimeEventSink& sink, std::uint64_t generation,
                  ReadingFilter& filter);

// Parses each frame of the batch and publishes its reading as publish_one does; a frame that
// gives a reading also sets the status connected. True when at least one frame gave a reading.
bool publish_reading(ScaleState& state, common::RuntimeEventSink& sink, ScaleParserKind kind,
                     std::uint64_t generation, ReadingFilter& filter,
                     const std::vector<Frame>& frames);

}  // namespace scale
