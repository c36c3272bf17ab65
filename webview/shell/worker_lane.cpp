#include "webview/shell/worker_lane.h"

#include "platform/thread/worker.h"

namespace shell {

WorkerLane::WorkerLane(std::string thread_name, std::size_t most_threads)
    : thread_name_(std::move(thread_name)), most_threads_(most_threads) {}

WorkerLane::~WorkerLane() {
    stop();
}

void WorkerLane::run(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            tasks_.push_back(std::move(task));
            if (idle_ < tasks_.size() && threads_.size() < most_threads_) {
                auto thread = platform::thread::start_worker(
                    thread_name_, [this](const std::stop_token& stop) { serve(stop); });
                // Without a new thread the task waits for one of those there are.
                if (thread) threads_.push_back(std::move(*thread));
            }
            if (!threads_.empty()) {
                task_ready_.notify_one();
                return;
            }
            task = std::move(tasks_.back());
            tasks_.pop_back();
        }
    }
    task();
}

void WorkerLane::serve(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        task_ready_.wait(lock, stop, [&] { return !tasks_.empty(); });
        --idle_;
        if (tasks_.empty()) return;  // stopped with nothing left
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

void WorkerLane::stop() {
    std::vector<std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        threads = std::move(threads_);
    }
    // A stop request ends a thread's wait only once the queue is empty, so what was queued
    // is still answered.
    for (auto& thread : threads) thread.request_stop();
    threads.clear();
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(tasks_);
    }
    for (auto& task : left) task();
}

}  // namespace shell
