#pragma once
// The order of the answers that write the header's printer chip. Several kinds of work write
// it (the status poll, the start-up readiness check, the device check, a reread of the printer
// settings), each on a worker, and their results reach the tick in whatever order the workers
// end. Each takes a ticket when it starts; a result whose work started before the one the chip
// shows is older news and is not shown, so the newest answer wins whatever the arrival order.

#include <cstdint>

namespace native_runtime {

class PrinterChipOrder {
  public:
    // The ticket of work that starts now.
    std::uint64_t take() { return ++issued_; }

    // Whether the result of the work holding `ticket` may write the chip; if it may, it is the
    // chip's writer from now on.
    bool admit(std::uint64_t ticket) {
        if (ticket < shown_) return false;
        shown_ = ticket;
        return true;
    }

  private:
    std::uint64_t issued_ = 0;
    std::uint64_t shown_ = 0;
};

}  // namespace native_runtime
