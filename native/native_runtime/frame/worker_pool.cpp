#include "native/native_runtime/frame/worker_pool.h"

#include "platform/thread/worker.h"

#include <exception>

namespace native_runtime {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued) : max_queued_(max_queued) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        // A thread the system refuses leaves a smaller pool; with none at all every submit
        // fails, so no job waits in a queue nobody drains.
        auto started = platform::thread::start_worker("morvenkast-worker",
                                                      [this](std::stop_token stop) { work(stop); });
        if (started) threads_.push_back(std::move(*started));
    }
}

WorkerPool::~WorkerPool() {
    shutdown(std::chrono::milliseconds(0));
    for (auto& thread : threads_) {
        // A worker still inside a job after the bound keeps the pool alive until it ends;
        // detaching it would let it touch freed members.
        if (thread.joinable()) thread.join();
    }
}

bool WorkerPool::queue(Job job, bool beyond_limit) {
    {
        std::lock_guard lock(jobs_mutex_);
        if (stopping_ || threads_.empty()) return false;
        if (!beyond_limit && jobs_.size() >= max_queued_) return false;
        jobs_.push_back(std::move(job));
    }
    jobs_ready_.notify_one();
    return true;
}

bool WorkerPool::submit(std::function<void()> job, Thrown thrown) {
    return queue(Job{std::move(job), std::move(thrown)}, false);
}

bool WorkerPool::submit_kept(std::function<void()> job, Thrown thrown) {
    return queue(Job{std::move(job), std::move(thrown), true}, true);
}

bool WorkerPool::shutdown(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    std::deque<Job> kept;
    {
        std::lock_guard lock(jobs_mutex_);
        stopping_ = true;
        for (auto& job : jobs_)
            if (job.kept) kept.push_back(std::move(job));
        jobs_.clear();
        for (auto& thread : threads_) thread.request_stop();
    }
    jobs_ready_.notify_all();
    // Here rather than on a worker: every worker may be held by a long job (a printer that
    // does not answer), and the answer must be stored all the same.
    for (auto& job : kept) run_guarded(job);
    std::unique_lock lock(jobs_mutex_);
    return idle_.wait_until(lock, until, [this] { return running_ == 0; });
}

std::size_t WorkerPool::running() const {
    std::lock_guard lock(jobs_mutex_);
    return running_;
}

void WorkerPool::work(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobs_mutex_);
            jobs_ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (stop.stop_requested() || jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        run_guarded(job);
        {
            std::lock_guard lock(jobs_mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

void WorkerPool::run_guarded(Job& job) {
    std::string what;
    try {
        job.run();
        return;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    if (!job.thrown) return;
    // The hook only reports; should it throw as well, the thread must still survive.
    try {
        job.thrown(what);
    } catch (...) {
    }
}

}  // namespace native_runtime
