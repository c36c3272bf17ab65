/*
 * Checks the database handle that threads share: its copies lock one connection, an exception
 * thrown while a lock is held makes a later lock() fail, and an error from opening reaches the
 * caller. Each test works in a temporary directory of its own.
 */
#include "core/operational/shared_database.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SharedDatabase, CopiesShareOneConnectionAndSerialiseWriters) {
    support::TempDir dir;
    auto db = operational::open_shared_database(dir.path());
    ASSERT_TRUE(db) << db.error().text;
    {
        auto lock = db->lock();
        ASSERT_TRUE(lock);
        probe::exec(**lock,
                    "CREATE TEMP TABLE hits (n INTEGER)");  // visible on this connection only
    }
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([copy = *db] {
            for (int i = 0; i < 50; ++i) {
                // Declared before tx and so destroyed after it: if an assertion returns early, the
                // transaction still ends under the lock.
                auto lock = copy.lock();
                ASSERT_TRUE(lock);
                // A read-modify-write that loses updates unless the lock serialises it.
                auto tx = sqlite::Transaction::begin(**lock, sqlite::Begin::Immediate);
                ASSERT_TRUE(tx);
                auto n = probe::scalar(**lock, "SELECT COUNT(*) FROM hits");
                probe::exec(**lock, "INSERT INTO hits VALUES (" + std::to_string(n) + ")");
                ASSERT_TRUE(tx->commit());
            }
        });
    }
    // Destroying a jthread joins it, so all inserts are done before the count below.
    workers.clear();
    auto lock = db->lock();
    ASSERT_TRUE(lock);
    // Each insert stores the count it found, so 4 * 50 serialised inserts store 0 to 199; two that
    // found the same count would leave fewer distinct values.
    EXPECT_EQ(probe::scalar(**lock, "SELECT COUNT(DISTINCT n) FROM hits"), 200);
}

TEST(SharedDatabase, HolderLeavingByExceptionPoisonsTheLock) {
    support::TempDir dir;
    auto db = operational::open_shared_database(dir.path());
    ASSERT_TRUE(db);
    try {
        auto lock = db->lock();
        ASSERT_TRUE(lock);
        // Unwinding destroys the lock before the handler runs, so the next lock() meets a released
        // but poisoned lock.
        throw std::runtime_error("operation failed mid-way");
    } catch (const std::runtime_error&) {
    }
    auto again = db->lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "operational database lock is poisoned");
}

TEST(SharedDatabase, OpenErrorIsReturnedUnchanged) {
    support::TempDir dir;
    support::write_text(dir / "blocker", "x");
    auto db = operational::open_shared_database(dir / "blocker");
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text.starts_with("failed to create database directory "))
        << db.error().text;
}

}  // namespace
