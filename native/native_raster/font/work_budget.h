#pragma once
// What drawing one label may cost. Label documents and their texts come from the station
// server and are stored as sent, so a template may ask for any amount of lettering; every
// drawer spends from one allowance per label and stops drawing once it is used up, and the
// rasteriser then refuses the label naming the element that ran it out. A label therefore
// ends, as a bitmap or an error, in bounded time and memory whatever the server sent.

#include <cstdint>

namespace native_raster::font {

// Shaping a text costs far more than computing the coverage of one dot (one unit): a fixed
// part for every run handed to the shaper and a part for each of its bytes.
inline constexpr std::uint64_t kShapeWorkPerRun = 512;
inline constexpr std::uint64_t kShapeWorkPerByte = 256;

inline constexpr std::uint64_t shaping_work(std::uint64_t bytes) {
    return kShapeWorkPerRun + kShapeWorkPerByte * bytes;
}

class WorkBudget {
  public:
    explicit WorkBudget(std::uint64_t units) : left_(units) {}

    // Takes `units` when that many are left; otherwise the budget is spent for good and the
    // answer is false.
    bool spend(std::uint64_t units) {
        if (exhausted_ || units > left_) {
            exhausted_ = true;
            left_ = 0;
            return false;
        }
        left_ -= units;
        return true;
    }

    bool exhausted() const { return exhausted_; }

  private:
    std::uint64_t left_;
    bool exhausted_ = false;
};

// Spends from `budget` when there is one; drawing outside a label (a test, a preview) is free.
inline bool spend(WorkBudget* budget, std::uint64_t units) {
    return budget == nullptr || budget->spend(units);
}

}  // namespace native_raster::font
