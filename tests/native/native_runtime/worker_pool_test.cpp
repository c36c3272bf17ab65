#include "native/native_runtime/frame/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <semaphore>
#include <stdexcept>
#include <string>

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

TEST(WorkerPool, AJobThatThrowsIsReportedAndItsThreadRunsTheNextJob) {
    struct Case {
        const char* name;
        std::function<void()> job;
        const char* reported;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"anything else", [] { throw 42; }, "unknown exception"},
    };
    // One thread: the job after the throwing one can only run on the thread that threw.
    WorkerPool pool(1, 4);
    for (const auto& c : cases) {
        std::string heard;
        std::latch reported(1);
        ASSERT_TRUE(pool.submit(c.job, [&](const std::string& what) {
            heard = what;
            reported.count_down();
        })) << c.name;
        reported.wait();
        EXPECT_EQ(heard, c.reported) << c.name;
        std::latch next(1);
        ASSERT_TRUE(pool.submit([&] { next.count_down(); })) << c.name;
        next.wait();
    }
    // A throwing job without a hook, and a hook that throws itself, cost no thread either.
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("unheard"); }));
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("twice"); },
                            [](const std::string&) { throw std::logic_error("hook"); }));
    std::latch last(1);
    ASSERT_TRUE(pool.submit([&] { last.count_down(); }));
    last.wait();
    EXPECT_TRUE(pool.shutdown(std::chrono::seconds(10)));
}

// An operator's answer queued behind a job that holds the only worker (a printer that does not
// answer) is stored at the stop all the same, even with the queue full of refreshes; the
// refreshes that had not started are dropped, and the stop still ends within its bound.
TEST(WorkerPool, AKeptJobThatHadNotStartedRunsAtTheStopAndTheOthersAreDropped) {
    WorkerPool pool(1, 2);
    std::binary_semaphore release(0);
    std::latch started(1);
    ASSERT_TRUE(pool.submit([&] {
        started.count_down();
        release.acquire();
    }));
    started.wait();
    std::atomic<int> refreshes = 0;
    std::atomic<int> answers = 0;
    ASSERT_TRUE(pool.submit([&] { ++refreshes; }));
    ASSERT_TRUE(pool.submit([&] { ++refreshes; }));
    ASSERT_TRUE(pool.submit_kept([&] { ++answers; }));
    EXPECT_FALSE(pool.shutdown(std::chrono::milliseconds(20)));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(pool.submit_kept([&] { ++answers; })) << "taken after the stop";
    release.release();
    EXPECT_TRUE(pool.shutdown(std::chrono::seconds(10)));
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace native_runtime
