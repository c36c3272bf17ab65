#pragma once
// Keeps SQLite's WAL checkpoint off the threads that record packs and print labels. Left to
// SQLite, the commit that happens to fill the WAL copies it back into "client_data.db" and
// syncs the file, and that one pack waits many times as long as the others. The station's
// connections only checkpoint on their own as a last resort (at 10000 pages, see the schema's
// PRAGMAs), and this thread, "morvenkast-wal-checkpoint", runs a passive checkpoint on a connection
// of its own at a steady pace, quicker while the writers fill the WAL fast: it copies what no
// reader still needs and never waits for, or blocks, a writer.
//
// Owns: its thread and its connection. Started by the station after the database is open,
// stopped at shutdown (or when destroyed); a stop wakes it at once.

#include "core/common/result.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace operational {

inline constexpr std::chrono::milliseconds kWalCheckpointInterval{1000};

// A WAL that held this many frames at a round is being written faster than one round per
// interval copies it back; left alone it reaches the connections' own last-resort checkpoint
// (10000 pages), which stalls whichever pack or label commits then.
inline constexpr std::int64_t kBusyWalFrames = 1000;

// How long the thread waits after a round that found `wal_frames` frames in the WAL: a tenth of
// the interval while writers keep the WAL that full, else the interval.
std::chrono::milliseconds next_checkpoint_delay(std::int64_t wal_frames,
                                                std::chrono::milliseconds interval);

class WalCheckpointer {
  public:
    // Opens a connection to `db_path` and starts the thread. Errors: the open's, "failed to
    // start WAL checkpoint thread: ..".
    static common::Result<std::unique_ptr<WalCheckpointer>> start(
        const std::filesystem::path& db_path,
        std::chrono::milliseconds interval = kWalCheckpointInterval);
    ~WalCheckpointer();

    // Frames copied from the WAL into the database by the checkpoints so far.
    std::int64_t checkpointed_frames() const;

  private:
    WalCheckpointer() = default;
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::jthread thread_;
};

}  // namespace operational
