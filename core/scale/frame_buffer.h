#pragma once
// Collects the bytes a scale sends, in whatever pieces they arrive, and cuts out complete
// frames by the protocol's framing: text lines, Massa-K protocol 100 records or fixed 5-byte
// records. Never holds more than kMaxFrameBuffer bytes: a scale that never ends its lines
// cannot make the station grow without bound. One per connection; used by one thread.
// Usable without a running worker (the connection probe uses it too).

#include "core/scale/protocols.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace scale {

inline constexpr std::size_t kMaxFrameBuffer = 65536;

using Frame = std::vector<std::uint8_t>;

class FrameBuffer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FrameBuffer(ScaleFraming framing);

    // Adds received bytes and returns the frames they completed, in arrival order.
    std::vector<Frame> push(std::span<const std::uint8_t> received);

    // Takes everything buffered as one frame and empties the buffer (a last line that the
    // scale never terminated). Nothing when the buffer is empty.
    std::optional<Frame> take_pending();

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::optional<Clock::time_point> last_data_time() const { return last_data_time_; }
    ScaleFraming framing() const { return framing_; }

  private:
    void cut_lines(std::vector<Frame>& out);
    void cut_massak_100(std::vector<Frame>& out);
    void cut_fixed(std::vector<Frame>& out);

    ScaleFraming framing_;
    std::vector<std::uint8_t> bytes_;
    std::optional<Clock::time_point> last_data_time_;
};

}  // namespace scale
