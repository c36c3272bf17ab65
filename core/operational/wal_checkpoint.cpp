/*
 * Runs passive checkpoints in a loop on a worker thread, each round's WAL size setting the wait
 * before the next. The thread and its owner share one state object: the connection is the thread's
 * once it runs, while the frame total is written there and read by callers under a mutex.
 * Destruction requests a stop and joins, so a round under way finishes first.
 */
#include "core/operational/wal_checkpoint.h"

#include "core/sqlite/connection.h"
#include "core/sqlite/statement.h"
#include "platform/thread/worker.h"

namespace operational {

struct WalCheckpointer::Shared {
    explicit Shared(sqlite::Connection c) : connection(std::move(c)) {}
    sqlite::Connection connection;    // used by the thread only
    mutable std::mutex frames_mutex;  // guards frames
    std::int64_t frames = 0;
};

namespace {

struct Round {
    std::int64_t wal_frames = 0;  // frames in the WAL when the round ran
    std::int64_t copied = 0;      // of them, copied into the database
};

// One passive checkpoint; nothing copied when busy or on an error: the next round tries again.
Round checkpoint_once(sqlite::Connection& conn) {
    auto stmt = conn.prepare("PRAGMA wal_checkpoint(PASSIVE)");
    if (!stmt) return {};
    auto row = stmt->step();
    // An error reads as an empty WAL, so the next round comes after the full interval.
    if (!row || !*row) return {};
    // Column 0 is the busy flag; SQLite reports -1 in the other two when there is no WAL, hence
    // the floor of 0.
    return {std::max<std::int64_t>(stmt->column_int64(1), 0),
            std::max<std::int64_t>(stmt->column_int64(2), 0)};
}

}  // namespace

std::chrono::milliseconds next_checkpoint_delay(std::int64_t wal_frames,
                                                std::chrono::milliseconds interval) {
    if (wal_frames < kBusyWalFrames) return interval;
    // With a 1000 ms interval, 999 frames wait 1000 ms and 1000 frames wait 100 ms. An interval
    // under 10 ms divides to 0, and the 1 ms floor keeps the loop from spinning.
    return std::max(interval / 10, std::chrono::milliseconds(1));
}

common::Result<std::unique_ptr<WalCheckpointer>> WalCheckpointer::start(
    const std::filesystem::path& db_path, std::chrono::milliseconds interval) {
    auto conn = sqlite::Connection::open(db_path);
    if (!conn) return std::unexpected(conn.error());
    std::unique_ptr<WalCheckpointer> checkpointer(new WalCheckpointer);
    checkpointer->shared_ = std::make_shared<Shared>(std::move(*conn));
    auto thread = platform::thread::start_worker(
        "morvenkast-wal-checkpoint",
        [shared = checkpointer->shared_, interval](std::stop_token stop) {
            // Guards no data: the condition variable needs a lock to wait on.
            std::mutex wait_mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(wait_mutex);
            auto delay = interval;
            while (true) {
                // Ends early only on a stop request, whose token then reads true.
                wake.wait_for(lock, stop, delay, [] { return false; });
                if (stop.stop_requested()) return;
                const Round round = checkpoint_once(shared->connection);
                delay = next_checkpoint_delay(round.wal_frames, interval);
                // Taken only after the checkpoint, so a caller reading the total never waits on
                // its disk work.
                std::lock_guard frames_lock(shared->frames_mutex);
                shared->frames += round.copied;
            }
        });
    if (!thread) return common::fail("failed to start WAL checkpoint thread", thread.error());
    checkpointer->thread_ = std::move(*thread);
    return checkpointer;
}

WalCheckpointer::~WalCheckpointer() {
    // Not joinable when the thread failed to start.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

std::int64_t WalCheckpointer::checkpointed_frames() const {
    std::lock_guard lock(shared_->frames_mutex);
    return shared_->frames;
}

}  // namespace operational
