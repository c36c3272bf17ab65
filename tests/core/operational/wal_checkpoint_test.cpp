// The checkpoint thread: it copies what the station's commits left in the WAL into the
// database file on its own, and a stop ends it at once, also in the middle of its wait.
#include "core/operational/wal_checkpoint.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class WalCheckpoint : public records_test::RecordsTest {};

TEST_F(WalCheckpoint, CommitsReachTheDatabaseFileWithoutACheckpointOfTheirOwn) {
    auto checkpointer = operational::WalCheckpointer::start(dir_.path() / "client_data.db", 10ms);
    ASSERT_TRUE(checkpointer) << checkpointer.error().text;
    for (int i = 0; i < 20; ++i) record(pack(std::to_string(i), "B-1"));
    // Waits for the state; the bound only keeps a broken build from hanging.
    for (int i = 0; i < 12000 && (*checkpointer)->checkpointed_frames() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT((*checkpointer)->checkpointed_frames(), 0);
}

TEST_F(WalCheckpoint, AStopWakesTheThreadAtOnce) {
    auto checkpointer = operational::WalCheckpointer::start(dir_.path() / "client_data.db", 1h);
    ASSERT_TRUE(checkpointer) << checkpointer.error().text;
    // Destroying it must not wait out the hour; a hang fails the test by its time-out.
    checkpointer->reset();
    EXPECT_FALSE(*checkpointer);
}

// A WAL kept full by fast writers is copied back ten times as often, so the writers never reach
// their own last-resort checkpoint; a quiet one keeps the steady pace.
TEST(WalCheckpointPace, QuickensOnlyWhileTheWalIsFull) {
    struct Case {
        std::int64_t wal_frames;
        std::chrono::milliseconds interval, expected;
    };
    for (const auto& c :
         {Case{0, 1000ms, 1000ms}, Case{operational::kBusyWalFrames - 1, 1000ms, 1000ms},
          Case{operational::kBusyWalFrames, 1000ms, 100ms}, Case{50000, 1000ms, 100ms},
          Case{50000, 5ms, 1ms}})
        EXPECT_EQ(operational::next_checkpoint_delay(c.wal_frames, c.interval), c.expected)
            << c.wal_frames << " frames, interval " << c.interval.count() << " ms";
}

}  // namespace
