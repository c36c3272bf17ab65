// Which packs the watch of pages names as getting no label job by themselves: the event hub's
// real streams, one page or two, gone in either order.
#include "webview/lifecycle/pack_label_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace lifecycle {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<std::int64_t>;

// The next event a stream has, or "" when none came.
std::string next_event(shell::EventSubscription& stream) {
    auto next = stream.wait_next(0ms);
    return next.data ? *next.data : std::string();
}

TEST(PackLabelWatch, APackIsNamedOnceEveryPageOpenAtItsRecordIsGone) {
    shell::EventHub hub;
    auto watch = PackLabelWatch::follow(hub);
    const auto start = PackLabelWatch::Clock::now();
    auto page = hub.subscribe();
    auto other = hub.subscribe();

    // One page: reloaded after recording pack 1, it left that pack.
    watch->recorded(1, {page->id()}, start);
    // Recorded by no page anyone knows of: never named.
    watch->recorded(2, {}, start);
    // Two pages open at its record.
    watch->recorded(3, hub.open_streams(), start);
    EXPECT_EQ(watch->unsent(start + 1h).page_closed, Ids{});
    EXPECT_EQ(watch->unsent(start + 1h).overdue, Ids{});

    // The hub ending a stream (a slow reader, the shutdown) is no page gone.
    hub.unsubscribe(page, false);
    EXPECT_EQ(watch->unsent(start).page_closed, Ids{});
    hub.unsubscribe(page, true);
    EXPECT_EQ(watch->unsent(start).page_closed, Ids{1});
    // Pack 3's other page is still open: not named within its grace, overdue after it, and the
    // pages are told when to ask again.
    EXPECT_EQ(watch->unsent(start + kUnsentLabelGrace - 1s).overdue, Ids{});
    EXPECT_EQ(watch->unsent(start + kUnsentLabelGrace).overdue, Ids{3});
    auto told = next_event(*other);
    EXPECT_NE(told.find("\"event\":\"unlabelled-packs-changed\""), std::string::npos) << told;
    EXPECT_NE(told.find("\"recheckInMs\":"), std::string::npos) << told;

    // Once the other page goes too, pack 3 was left by its page.
    auto third = hub.subscribe();
    hub.unsubscribe(other, true);
    EXPECT_EQ(watch->unsent(start).page_closed, (Ids{1, 3}));
    EXPECT_EQ(next_event(*third), R"({"event":"unlabelled-packs-changed","payload":null})");
    // A page that goes with no pack depending on it tells nothing.
    hub.unsubscribe(third, true);
    auto fourth = hub.subscribe();
    hub.unsubscribe(hub.subscribe(), true);
    EXPECT_EQ(next_event(*fourth), "");
}

}  // namespace
}  // namespace lifecycle
