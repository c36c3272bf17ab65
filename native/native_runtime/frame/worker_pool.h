#pragma once
// The bounded pool that runs every UI action and refresh off the UI thread. A fixed number of
// threads ("morvenkast-worker") take jobs from a queue of limited length, so a burst of
// keystrokes or a stuck device cannot pile up threads. Jobs never touch the window; they report
// through the result channel. Owned by the runtime on the UI thread.
//
// A job that throws ends there and its thread goes on with the next job: one broken action
// must not take the station down with it.
//
// At the stop the jobs that have not started are dropped, but for those submitted as kept:
// an operator's answer that must be stored before the station ends (a label declined, a
// question answered). Those run then, on the thread that stops the pool, before it waits for
// the running ones. The job's `thrown` hook hears the exception's text
// on the worker thread, so whoever started the job can release what it holds and tell the
// operator.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace native_runtime {

class WorkerPool {
  public:
    WorkerPool(std::size_t threads, std::size_t max_queued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    using Thrown = std::function<void(const std::string& what)>;

    // False when the job cannot start: the queue is full or the pool is shutting down. The
    // caller then clears its busy mark and tells the operator. `thrown` (may be empty) runs on
    // the worker when the job throws.
    [[nodiscard]] bool submit(std::function<void()> job, Thrown thrown = {});

    // A job the stop must not drop. It is queued beyond the queue's length (such answers are
    // few, and one refused for a burst of refreshes would be lost); false only once the pool
    // is shutting down or has no thread.
    [[nodiscard]] bool submit_kept(std::function<void()> job, Thrown thrown = {});

    // Drops the jobs that have not started but the kept ones, runs those on the calling thread,
    // then waits up to what is left of `bound` for running ones. Answers whether every worker
    // ended in time; threads still running then are left to finish on their own (their results
    // go to a closed channel).
    bool shutdown(std::chrono::milliseconds bound);

    std::size_t running() const;

  private:
    struct Job {
        std::function<void()> run;
        Thrown thrown;
        bool kept = false;
    };
    bool queue(Job job, bool beyond_limit);
    void work(std::stop_token stop);
    static void run_guarded(Job& job);

    const std::size_t max_queued_;
    mutable std::mutex jobs_mutex_;  // guards jobs_, running_, stopping_
    std::condition_variable_any jobs_ready_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace native_runtime
