#pragma once
// Automatic printing on a stable weight: the decision the tick makes on each scale reading.
// One load on the scale prints once. After a print (or a failed one) the station waits until
// the scale has read under 0.01 kg for 1.5 s without a break before the next load may print,
// so a pack left on the scale, or put back, is never labelled twice.
//
// UI thread only; plain data, no Qt, so the rule is tested without a window.

#include "core/scale/config.h"
#include "native/native_runtime/frame/runtime.h"

#include <chrono>
#include <optional>

namespace native_runtime {

inline constexpr double kEmptyScaleKg = 0.01;
inline constexpr std::chrono::milliseconds kRearmDelay{1500};

struct AutoPrintDecision {
    bool fire = false;  // start the automatic print of this weight now
    bool rearmed = false;  // a latch was cleared: the status line says "АВТОПЕЧАТЬ: ГОТОВА"
};

// One reading of `weight_kg` (stable or not) at `now`; `candidate` says whether the screen
// shown has something to print. Firing sets printed_latch and in_flight.
AutoPrintDecision decide_auto_print(AutoPrintState& state, AutoPrintClock& clock, double weight_kg,
                                    bool stable, bool candidate,
                                    std::chrono::steady_clock::time_point now);

// The scale reports a steady weight only once, so an emptied scale may send no further reading:
// the tick asks on every run whether the scale has now been empty long enough, and the
// latches clear then. True when a latch was cleared.
bool rearm_if_emptied(AutoPrintState& state, const AutoPrintClock& clock,
                      std::chrono::steady_clock::time_point now);

// Simulated weights are random: outside demo mode they would record and label packs that
// nobody weighed, so only a real scale's readings (or any reading in demo mode) print on
// their own. `running`: the configuration the scale worker runs with, none without a worker.
bool weights_may_auto_print(const std::optional<scale::ScaleConfig>& running, bool demo_mode);

// A pack print's result came back; with automatic printing on, a failure keeps the load it
// was for latched until the scale is emptied (none when the scale was emptied meanwhile).
void finish_auto_print(AutoPrintState& state, bool succeeded);

}  // namespace native_runtime
