#pragma once
// Holds the pack road's worker at one of its stages (PrintState::pack_road_pause) until the
// test lets it go, so the moments of a pack on its way are taken one at a time.

#include "native/native_print/print_state.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace native_test {

class RoadLatch {
  public:
    // The next worker to reach `stage` waits there until open().
    void arm(native_print::PackRoadStage stage) {
        std::lock_guard lock(mutex_);
        stage_ = stage;
        arrived_ = false;
        open_ = false;
    }
    // Called by the worker at each stage.
    void at(native_print::PackRoadStage stage) {
        std::unique_lock lock(mutex_);
        if (stage != stage_ || open_) return;
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Waits until a worker is held; the bound only keeps a broken build from hanging.
    bool wait_arrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return arrived_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<native_print::PackRoadStage> stage_;
    bool arrived_ = false;
    bool open_ = false;
};

// Opens the latch when it goes out of scope: a failed check must not leave a worker held, for
// the fixture waits for its workers.
struct OpenAtExit {
    std::shared_ptr<RoadLatch> latch;
    ~OpenAtExit() { latch->open(); }
};

}  // namespace native_test
