// The automatic printing decision on scale readings: one load prints once, and only 1.5 s of
// an empty scale without a break lets the next load print.
#include "native/native_runtime/production/auto_print.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// One step of a scripted weighing. The time counts from the start of the script, not from the step
// before, and the last field is the decision expected at that step.
struct Reading {
    std::chrono::milliseconds at;
    double kg;
    bool stable;
    bool fires;
};

// Plays the readings in order against one clock object, so that the time the scale stands empty
// adds up from reading to reading. The state is the caller's own and is changed by the run.
void run(AutoPrintState& state, const std::vector<Reading>& readings, bool candidate = true) {
    AutoPrintClock clock;
    const auto t0 = std::chrono::steady_clock::time_point{};
    for (const auto& r : readings) {
        SCOPED_TRACE(testing::Message() << r.at.count() << " ms " << r.kg << " kg");
        const auto d = decide_auto_print(state, clock, r.kg, r.stable, candidate, t0 + r.at);
        EXPECT_EQ(d.fire, r.fires);
        // A print that fires is reported as successful before the next reading, so these scripts
        // cover neither a failed print nor one still running.
        if (d.fire) finish_auto_print(state, true);
    }
}

TEST(AutoPrint, OneLoadPrintsOnce) {
    AutoPrintState state{.enabled = true, .armed = true};
    // The first 0.5 kg is unstable and waits for the next reading. From 300 ms to 2000 ms the
    // scale shows 0.01 kg for 1.7 s, longer than the 1.5 s needed, yet 0.5 kg at 2100 ms does not
    // fire, so only a lighter reading counts as empty.
    run(state, {{0ms, 0.5, false, false},
                {100ms, 0.5, true, true},
                {200ms, 0.5, true, false},
                {300ms, 0.01, true, false},  // exactly 0.01 kg neither prints nor re-arms
                {2000ms, 0.01, true, false},
                {2100ms, 0.5, true, false},
                {2200ms, 0.0, true, false},
                {3700ms, 0.0, true, false},  // 1.5 s empty: ready again
                {3800ms, 0.3, true, true}});
}

TEST(AutoPrint, NothingFiresWithoutItsConditions) {
    struct Case {
        const char* name;
        AutoPrintState state;
        bool candidate;
    };
    // Each row spoils one condition and leaves the others met, so a print that fires points to the
    // condition that was not checked.
    const Case cases[] = {
        {"switched off", {.enabled = false, .armed = true}, true},
        {"not armed yet", {.enabled = true, .armed = false}, true},
        {"print running", {.enabled = true, .armed = true, .in_flight = true}, true},
        {"no product", {.enabled = true, .armed = true}, false},
    };
    // Taken by value because the rows are const and the run changes the state it is given.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        run(c.state, {{0ms, 0.5, true, false}}, c.candidate);
    }
}

TEST(AutoPrint, FailedPrintKeepsTheLoadLatchedUntilTheScaleIsEmptied) {
    AutoPrintState state{.enabled = true, .armed = true};
    AutoPrintClock clock;
    const auto t0 = std::chrono::steady_clock::time_point{};
    ASSERT_TRUE(decide_auto_print(state, clock, 0.5, true, true, t0).fire);
    finish_auto_print(state, false);
    EXPECT_TRUE(state.error_latch);
    // The same load is still on the scale a second later. Without the latch it would fire again by
    // itself after every failure.
    EXPECT_FALSE(decide_auto_print(state, clock, 0.5, true, true, t0 + 1s).fire);
    decide_auto_print(state, clock, 0.0, true, true, t0 + 2s);
    // Empty from 2 s to 3.5 s is exactly 1.5 s, so the limit itself is enough. The reading that
    // re-arms also clears the latch.
    const auto rearmed = decide_auto_print(state, clock, 0.0, true, true, t0 + 3500ms);
    EXPECT_TRUE(rearmed.rearmed);
    EXPECT_FALSE(state.error_latch);
    EXPECT_TRUE(decide_auto_print(state, clock, 0.5, true, true, t0 + 4s).fire);

    // A load lifted while its print was on its way takes the failure with it: the next load,
    // put on after the scale was emptied meanwhile, prints.
    decide_auto_print(state, clock, 0.0, true, true, t0 + 5s);
    // The print fired at 4 s has not been finished yet. Re-arming from 5 s to 6.5 s must work
    // while it is still under way.
    EXPECT_TRUE(decide_auto_print(state, clock, 0.0, true, true, t0 + 6500ms).rearmed);
    // The failure arrives after the re-arming, so it belongs to a load already gone and must not
    // latch the next one.
    finish_auto_print(state, false);
    EXPECT_FALSE(state.error_latch);
    EXPECT_TRUE(decide_auto_print(state, clock, 0.6, true, true, t0 + 7s).fire);
}

TEST(AutoPrint, SimulatedWeightsPrintOnTheirOwnOnlyInDemoMode) {
    const auto scale = [](const char* type, const char* protocol) {
        scale::ScaleConfig config;
        config.type = type;
        config.protocol_id = protocol;
        return std::optional(config);
    };
    struct Case {
        const char* name;
        std::optional<scale::ScaleConfig> running;
        bool demo;
        bool allowed;
    };
    // A simulator in either the type or the protocol is enough to forbid printing outside demo
    // mode. With no running configuration there is nothing simulated to hold back, so the answer
    // is yes.
    const Case cases[] = {
        {"tcp scale", scale("tcp", "generic"), false, true},
        {"serial scale", scale("serial", "cas"), false, true},
        {"simulator", scale("simulator", "simulator"), false, false},
        {"simulator protocol on tcp", scale("tcp", "simulator"), false, false},
        {"simulator type", scale("simulator", "generic"), false, false},
        {"simulator in demo mode", scale("simulator", "simulator"), true, true},
        {"no scale worker", std::nullopt, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weights_may_auto_print(c.running, c.demo), c.allowed) << c.name;
}

}  // namespace
}  // namespace native_runtime
