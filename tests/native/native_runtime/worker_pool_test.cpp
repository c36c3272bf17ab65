#include "native/native_runtime/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <semaphore>

namespace native_runtime {
namespace {

TEST(WorkerPool, RefusesJobsBeyondItsQueueInsteadOfGrowing) {
    WorkerPool pool(1, 2);
    std::binary_semaphore release(0);
    std::latch started(1);
    ASSERT_TRUE(pool.submit([&] {
        started.count_down();
        release.acquire();
    }));
    started.wait();
    EXPECT_TRUE(pool.submit([] {}));
    EXPECT_TRUE(pool.submit([] {}));
    EXPECT_FALSE(pool.submit([] {}));  // the queue holds two, one runs
    release.release();
    EXPECT_TRUE(pool.shutdown(std::chrono::seconds(10)));
}

TEST(WorkerPool, RunsEveryAcceptedJob) {
    std::atomic<int> done = 0;
    std::latch all(20);
    WorkerPool pool(3, 64);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            ++done;
            all.count_down();
        }));
    }
    all.wait();
    EXPECT_EQ(done, 20);
    EXPECT_TRUE(pool.shutdown(std::chrono::seconds(10)));
}

TEST(WorkerPool, ShutdownWaitsOnlyUpToItsBoundAndRefusesNewJobs) {
    std::binary_semaphore release(0);
    std::latch started(1);
    WorkerPool pool(1, 4);
    ASSERT_TRUE(pool.submit([&] {
        started.count_down();
        release.acquire();
    }));
    started.wait();
    EXPECT_FALSE(pool.shutdown(std::chrono::milliseconds(20)));
    EXPECT_FALSE(pool.submit([] {}));
    release.release();  // the destructor then joins the finished worker
}

}  // namespace
}  // namespace native_runtime
