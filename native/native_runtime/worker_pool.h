#pragma once
// The bounded pool that runs every UI action and refresh off the UI thread. A fixed number of
// threads ("morvenkast-worker") take jobs from a queue of limited length, so a burst of
// keystrokes or a stuck device cannot pile up threads. Jobs never touch the window; they report
// through the result channel. Owned by the runtime on the UI thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace native_runtime {

class WorkerPool {
  public:
    WorkerPool(std::size_t threads, std::size_t max_queued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the job cannot start: the queue is full or the pool is shutting down. The
    // caller then clears its busy mark and tells the operator.
    [[nodiscard]] bool submit(std::function<void()> job);

    // Drops the jobs that have not started and waits up to `bound` for running ones. Answers
    // whether every worker ended in time; threads still running then are left to finish on
    // their own (their results go to a closed channel).
    bool shutdown(std::chrono::milliseconds bound);

    std::size_t running() const;

  private:
    void work(std::stop_token stop);

    const std::size_t max_queued_;
    mutable std::mutex jobs_mutex_;  // guards jobs_, running_, stopping_
    std::condition_variable_any jobs_ready_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace native_runtime
