/*
 * Decides from scale readings when a load prints by itself and when the next one may. Firing sets
 * the latches, a long enough empty scale clears them, and the print's result ends the in-flight
 * mark. State and clock belong to the caller and must be the same objects across calls.
 */
#include "native/native_runtime/production/auto_print.h"

#include <cmath>

namespace native_runtime {

AutoPrintDecision decide_auto_print(AutoPrintState& state, AutoPrintClock& clock, double weight_kg,
                                    bool stable, bool candidate,
                                    std::chrono::steady_clock::time_point now) {
    AutoPrintDecision decision;
    if (weight_kg < kEmptyScaleKg) {
        // Only the first empty reading starts the clock: empty at 0 s and 1.4 s clears nothing, at
        // 1.5 s it does.
        if (!clock.zero_since) clock.zero_since = now;
        if (now - *clock.zero_since >= kRearmDelay) {
            decision.rearmed =
                state.printed_latch || state.error_latch || state.pan_held || state.box_refused;
            state.printed_latch = false;
            state.error_latch = false;
            state.pan_held = false;
            state.box_refused = false;
        }
        return decision;
    }
    // Even an unstable reading restarts the wait. NaN also lands here, since it fails the
    // comparison above, and is refused below.
    clock.zero_since.reset();
    if (!candidate || !(weight_kg > kEmptyScaleKg) || !std::isfinite(weight_kg) || !stable ||
        !state.enabled || !state.armed || state.printed_latch || state.error_latch ||
        state.box_refused || state.in_flight)
        return decision;
    // Set before returning, so the next reading of the same load cannot fire again. Emptying the
    // scale leaves in_flight set; finish_auto_print clears it.
    state.printed_latch = true;
    state.in_flight = true;
    decision.fire = true;
    return decision;
}

// Reads the clock without starting it, so it depends on decide_auto_print having seen an empty
// reading first.
bool rearm_if_emptied(AutoPrintState& state, const AutoPrintClock& clock,
                      std::chrono::steady_clock::time_point now) {
    if (!clock.zero_since || now - *clock.zero_since < kRearmDelay) return false;
    const bool rearmed =
        state.printed_latch || state.error_latch || state.pan_held || state.box_refused;
    state.printed_latch = false;
    state.error_latch = false;
    state.pan_held = false;
    state.box_refused = false;
    return rearmed;
}

bool weights_may_auto_print(const std::optional<scale::ScaleConfig>& running, bool demo_mode) {
    const bool simulated =
        running && (running->type == "simulator" || running->protocol_id == "simulator");
    // With no running configuration nothing counts as simulated, so the answer is true.
    return !simulated || demo_mode;
}

void finish_auto_print(AutoPrintState& state, bool succeeded) {
    state.in_flight = false;
    // A load lifted while its print was on its way took the failure with it.
    if (!succeeded) state.error_latch = state.enabled && state.printed_latch;
}

}  // namespace native_runtime
