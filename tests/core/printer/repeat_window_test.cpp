/*
 * Checks that a label's repeat is let through once, then refused while it runs and for a window
 * counted from its end. The first test passes hand-made times to begin and end. The second races
 * real threads through claim, whose returned object ends the repeat when it is destroyed.
 */
#include "core/printer/repeat_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace {

using printer::RepeatWindow;
using std::chrono::milliseconds;

TEST(RepeatWindow, LetsOneRepeatThroughPerLabelAndWindow) {
    RepeatWindow window(milliseconds(1000));
    const auto t0 = RepeatWindow::Clock::time_point{} + std::chrono::hours(1);
    struct Step {
        const char* what;
        const char* label;
        int at_ms;
        bool end = false;  // ends the label's repeat at `at_ms` instead of starting one
        bool let_through = false;
    };
    const Step steps[] = {
        {"the first tap", "pack:7", 0, false, true},
        {"a second tap while the first is on its way", "pack:7", 0, false, false},
        {"another pack's label is its own", "pack:8", 0, false, true},
        {"a tap once it is on paper ...", "pack:7", 300, true},
        {"... within the window", "pack:7", 1200, false, false},
        {"a deliberate further copy after the window", "pack:7", 1301, false, true},
        {"its own second tap", "pack:7", 1302, false, false},
    };
    // One window carries its state from step to step, so their order matters. The end at 300 ms
    // blocks pack:7 until about 1300: 1200 is refused, 1301 passes, and 1302 meets the repeat just
    // begun.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto at = t0 + milliseconds(step.at_ms);
        if (step.end) {
            window.end(step.label, at);
            continue;
        }
        EXPECT_EQ(window.begin(step.label, at), step.let_through);
    }
}

TEST(RepeatWindow, TapsAtOnceFromManyThreadsMakeOneRepeat) {
    auto window = std::make_shared<RepeatWindow>();
    constexpr int kTaps = 8;
    std::barrier start(kTaps);
    std::atomic<int> through = 0;
    {
        // The jthreads join when this scope closes, so the count is final before it is checked.
        std::vector<std::jthread> taps;
        for (int i = 0; i < kTaps; ++i) {
            taps.emplace_back([&] {
                // Releases the threads together once all eight have arrived.
                start.arrive_and_wait();
                if (auto claim = window->claim("pack:1")) {
                    ++through;
                    // The claim ends when it goes; a tap right after is inside the window.
                }
            });
        }
    }
    EXPECT_EQ(through, 1);
    EXPECT_FALSE(window->claim("pack:1").has_value()) << "the window follows the end of the repeat";
}

}  // namespace
