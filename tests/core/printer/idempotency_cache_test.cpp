#include "core/printer/transport_state.h"

#include <gtest/gtest.h>

namespace {

using namespace printer;
using Clock = std::chrono::steady_clock;

IdempotencyEntry entry(IdempotencyEntry::State st, Clock::time_point created) {
    IdempotencyEntry e;
    e.state = st;
    e.created = e.last_seen = created;
    return e;
}

TEST(IdempotencyCache, EvictsTheLeastRecentlySeenFinishedEntry) {
    IdempotencyCache cache;
    const auto t0 = Clock::now();
    for (int i = 0; i < 2048; ++i)
        cache.insert("k" + std::to_string(i), entry(IdempotencyEntry::State::completed, t0));
    cache.touch(*cache.find("k0"), t0 + std::chrono::seconds(1));
    ASSERT_TRUE(cache.evict_one());
    EXPECT_TRUE(cache.find("k0"));
    EXPECT_FALSE(cache.find("k1"));
    EXPECT_EQ(cache.entries.size(), 2047u);
}

TEST(IdempotencyCache, NeverEvictsOrExpiresEntriesInFlight) {
    IdempotencyCache cache;
    const auto t0 = Clock::now();
    cache.insert("flying", entry(IdempotencyEntry::State::in_flight, t0));
    cache.insert("done", entry(IdempotencyEntry::State::failed, t0));
    cache.expire(t0 + kIdempotencyTtl + std::chrono::milliseconds(1));
    EXPECT_TRUE(cache.find("flying"));
    EXPECT_FALSE(cache.find("done"));
    EXPECT_FALSE(cache.evict_one());
    cache.insert("fresh", entry(IdempotencyEntry::State::completed, t0 + kIdempotencyTtl));
    cache.expire(t0 + kIdempotencyTtl + std::chrono::milliseconds(1));
    EXPECT_TRUE(cache.find("fresh"));  // exactly within its lifetime
}

}  // namespace
