#pragma once
// Threads that answer requests whose head is whole, for one kind of caller: a lane starts a
// thread when a task finds none free, up to its most, and the threads then wait for the next
// task. The page's calls and the page's assets each have a lane of their own, so a caller of
// one kind never waits for the other.
//
// Threads: run() from any thread; stop() once, from the thread that stops the server.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell {

class WorkerLane {
  public:
    WorkerLane(std::string thread_name, std::size_t most_threads);
    ~WorkerLane();
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    // Queues the task; after stop() it is run on the calling thread, so what it owns is let go.
    void run(std::function<void()> task);
    // Runs what is queued, then ends and joins the threads.
    void stop();

  private:
    void serve(const std::stop_token& stop);

    std::string thread_name_;
    std::size_t most_threads_;
    std::mutex mutex_;  // guards tasks_, idle_, stopped_, threads_
    std::condition_variable_any task_ready_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
    bool stopped_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace shell
