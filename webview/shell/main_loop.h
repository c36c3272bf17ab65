#pragma once
// The shell's main loop: runs on the process's main thread, executes tasks posted from any
// thread one at a time, and ends when asked with an exit code. The headless shell uses
// QueueLoop; the windowed shell puts the toolkit's own event loop behind the same interface.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace shell {

class MainLoop {
  public:
    virtual ~MainLoop() = default;
    // Queues `task` for the main thread. False when the loop has already ended (the task is
    // dropped), so a waiting caller can give up instead of waiting forever.
    virtual bool post(std::function<void()> task) = 0;
    // Runs until quit(); returns the code given to quit(). Main thread only.
    virtual int run() = 0;
    // Asks run() to return `code`; any thread; the first request wins.
    virtual void quit(int code) = 0;
    // True once run() has returned.
    virtual bool ended() const = 0;
};

class QueueLoop final : public MainLoop {
  public:
    bool post(std::function<void()> task) override;
    int run() override;
    void quit(int code) override;
    bool ended() const override;

  private:
    mutable std::mutex tasks_mutex_;
    std::condition_variable tasks_cv_;
    std::deque<std::function<void()>> tasks_;
    std::optional<int> exit_code_;
    bool ended_ = false;
};

}  // namespace shell
