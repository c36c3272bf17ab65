/*
 * Follows a weight from raw frame to published event. ReadingFilter is driven directly with
 * computed time points, so no test has to sleep; publish_reading then gets whole frames and is
 * judged by the counters in ScaleState and the events in the sink. The filter remembers its
 * window, its last publication and a held reading between calls, so the order of the calls inside
 * a test matters. The generation passed in must equal the one in the state, otherwise nothing is
 * emitted.
 */
#include "core/scale/reading.h"
#include "core/scale/json_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using scale::ReadingFilter;
using scale::ScaleReading;
using Clock = ReadingFilter::Clock;

// The flag marked stands for a scale that itself reports movement, which is different from merely
// not reporting stability.
ScaleReading reading(double weight, bool stable = false, bool marked = false) {
    ScaleReading r;
    r.weight = weight;
    r.stable = stable;
    r.marked_unstable = marked;
    return r;
}

TEST(ReadingFilter, WindowDecidesStabilityOnlyWhenFull) {
    struct Case {
        std::vector<double> weights;
        bool last_stable;
    } cases[] = {
        {{1.000, 1.002, 1.004, 1.003}, true},   // spread 0.004
        {{1.000, 1.006, 1.004, 1.003}, false},  // spread 0.006
        {{1.000, 1.001, 1.002}, false},         // window not full yet
    };
    for (const auto& c : cases) {
        // A fresh filter for each case, since weights left in the window would change the spread
        // of the next one.
        ReadingFilter filter(4);
        auto t = Clock::now();
        std::optional<ScaleReading> last;
        for (double w : c.weights) {
            // Steps of 200 ms lie above the 120 ms throttle, so the last weight is returned and
            // not held back.
            t += 200ms;
            last = filter.accept(reading(w), t);
        }
        ASSERT_TRUE(last);
        EXPECT_EQ(last->stable, c.last_stable);
    }
}

TEST(ReadingFilter, ScaleMarkedMovingStaysUnstableInCalmWindow) {
    ReadingFilter filter(2);
    auto t = Clock::now();
    EXPECT_TRUE(filter.accept(reading(1.0, false, true), t));
    // The window of 2 is now full with a spread of only 0.001, yet the mark from the scale
    // outweighs it.
    auto second = filter.accept(reading(1.001, false, true), t + 200ms);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->stable);
    // The window is {1.001, 1.002} and this reading carries no mark, so it becomes stable: a mark
    // counts for its own reading and does not linger in the window.
    auto unmarked = filter.accept(reading(1.002), t + 400ms);
    ASSERT_TRUE(unmarked);
    EXPECT_TRUE(unmarked->stable);
}

TEST(ReadingFilter, SuppressesRepeatsAndThrottlesMoves) {
    // The seven readings below never fill a window of 8, so stability comes from the readings' own
    // flag alone.
    ReadingFilter filter(8);
    auto t = Clock::now();
    EXPECT_TRUE(filter.accept(reading(2.0), t));
    EXPECT_FALSE(filter.accept(reading(2.0), t + 500ms));          // no news
    EXPECT_FALSE(filter.accept(reading(2.0004), t + 500ms));       // within threshold
    EXPECT_FALSE(filter.accept(reading(2.0006), t + 100ms));       // moved, but too soon
    // Both the move and the time are measured from the last publication, 2.0 at t: 0.0006 is
    // enough where 0.0004 was not, and 120 ms is just long enough.
    EXPECT_TRUE(filter.accept(reading(2.0006), t + 120ms));        // moved, 120 ms later
    EXPECT_TRUE(filter.accept(reading(2.0006, true), t + 121ms));  // stability changed
    // A clock reading before the last publication counts as 0 ms.
    EXPECT_FALSE(filter.accept(reading(3.0, true), t));
}

// A scale that sends only on change repeats no frame: a move held back for coming too soon is
// told once the throttle interval has passed, unless a newer reading made it old news.
TEST(ReadingFilter, AMoveHeldBackIsToldOnceItsTimeHasCome) {
    ReadingFilter filter(8);
    auto t = Clock::now();
    EXPECT_TRUE(filter.accept(reading(0.0), t));
    EXPECT_FALSE(filter.accept(reading(0.64), t + 30ms));
    EXPECT_FALSE(filter.take_held(t + 100ms));
    auto held = filter.take_held(t + 120ms);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->weight, 0.64);
    EXPECT_FALSE(filter.take_held(t + 500ms));              // told once
    EXPECT_FALSE(filter.accept(reading(0.64), t + 600ms));  // and it is the published one now

    // The time steps back here on purpose of the interval rule: what counts is the last
    // publication at t + 120 ms, so 0.7 comes 10 ms after it and is held.
    EXPECT_FALSE(filter.accept(reading(0.7), t + 130ms));
    EXPECT_FALSE(filter.accept(reading(0.64), t + 140ms));  // back where it was told
    EXPECT_FALSE(filter.take_held(t + 400ms));
}

struct Pipeline : ::testing::Test {
    std::shared_ptr<scale::ScaleState> state = scale::ScaleState::create();
    common::RecordingEventSink sink;

    // Payloads are compared as dumped JSON, so a string payload keeps its quotes; an event without
    // payload reads "null".
    std::vector<std::string> events(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& e : sink.events()) {
            if (e.name == name) out.push_back(e.payload ? e.payload->dump() : "null");
        }
        return out;
    }
};

scale::Frame frame(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST_F(Pipeline, PublishCountsFramesReadingsAndDrops) {
    // Set by hand in place of starting a worker; the calls below pass the same 7 to count as the
    // current one.
    state->generation = 7;
    ReadingFilter filter(4);
    bool any = scale::publish_reading(
        *state, sink, scale::ScaleParserKind::cas, 7, filter,
        {frame("garbage"), frame("ST,GS,+1.234kg"), frame("ST,GS,+1.234kg")});
    // One frame that parses is enough for true, even though "garbage" gave no reading.
    EXPECT_TRUE(any);
    // Three frames split three ways: "garbage" adds only to the frame count, the first 1.234 is
    // emitted, and its repeat is dropped by the filter.
    EXPECT_EQ(state->received_frames, 3u);
    EXPECT_EQ(state->emitted_readings, 1u);
    EXPECT_EQ(state->dropped_readings, 1u);
    EXPECT_EQ(events("scale-status"), std::vector<std::string>{"\"connected\""});
    ASSERT_EQ(events("scale-reading").size(), 1u);
    EXPECT_EQ(events("scale-reading")[0], R"({"weight":1.234,"unit":"kg","stable":true})");

    EXPECT_FALSE(scale::publish_reading(*state, sink, scale::ScaleParserKind::cas, 7, filter,
                                        {frame("nothing here")}));
    EXPECT_EQ(state->received_frames, 4u);
}

TEST_F(Pipeline, ReplacedWorkerEmitsNothing) {
    state->generation = 3;
    ReadingFilter filter(4);
    // Generation 2 against the current 3 is a worker already replaced: its reading and its status
    // must both vanish without touching the state.
    scale::publish_reading(*state, sink, scale::ScaleParserKind::generic, 2, filter,
                           {frame("1.500")});
    scale::emit_scale_status(*state, sink, 2, scale::ScaleStatus::connecting);
    EXPECT_TRUE(sink.events().empty());
    EXPECT_EQ(state->emitted_readings, 0u);
    EXPECT_EQ(state->current_status(), scale::ScaleStatus::disconnected);
}

TEST_F(Pipeline, StatusEventOnlyOnChange) {
    for (auto s : {scale::ScaleStatus::connecting, scale::ScaleStatus::connecting,
                   scale::ScaleStatus::connected}) {
        // A fresh state accepts generation 0. The second connecting equals the current status and
        // is swallowed, so three calls give two events.
        scale::emit_scale_status(*state, sink, 0, s);
    }
    EXPECT_EQ(events("scale-status"),
              (std::vector<std::string>{"\"connecting\"", "\"connected\""}));
}

TEST_F(Pipeline, BadChecksumIsCountedNotPublished) {
    std::vector<std::uint8_t> f = {0xF8, 0x55, 0xCE, 0x09, 0x00, 0x24, 0xC4, 0x09,
                                   0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF};
    ReadingFilter filter(4);
    EXPECT_FALSE(
        scale::publish_reading(*state, sink, scale::ScaleParserKind::massak_100, 0, filter, {f}));
    // The live counter and the summary must agree, and the frame leaves no reading behind.
    EXPECT_EQ(state->bad_checksum_frames, 1u);
    EXPECT_EQ(state->summary().bad_checksum_frames, 1u);
    EXPECT_TRUE(events("scale-reading").empty());
}

TEST(JsonForms, ReadingAndSummaryKeyOrder) {
    ScaleReading r = reading(1.5, true);
    EXPECT_EQ(scale::reading_json(r).dump(), R"({"weight":1.5,"unit":"kg","stable":true})");
    // Without a tare the key is left out altogether, not written as null.
    r.tare = 0.25;
    EXPECT_EQ(scale::reading_json(r).dump(),
              R"({"weight":1.5,"unit":"kg","stable":true,"tare":0.25})");

    auto state = scale::ScaleState::create();
    EXPECT_EQ(scale::summary_json(state->summary()).dump(),
              R"({"status":"disconnected","workerRunning":false,"connectionType":null,)"
              R"("protocolId":null,"receivedFrames":0,"emittedReadings":0,"droppedReadings":0,)"
              R"("reconnectAttempts":0,"maxFrameBuffer":65536,"readingThrottleMs":120})");
}

}  // namespace
