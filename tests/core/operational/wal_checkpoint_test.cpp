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
    for (int i = 0; i < 1000 && (*checkpointer)->checkpointed_frames() == 0; ++i)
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

}  // namespace
