#include "webview/shell/main_loop.h"

#include "core/common/spin.h"

#include <chrono>

namespace shell {

namespace {
constexpr auto kNextTaskSpin = std::chrono::microseconds(250);
}  // namespace

bool QueueLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(tasks_mutex_);
        if (ended_ || exit_code_) return false;
        tasks_.push_back(std::move(task));
    }
    tasks_cv_.notify_one();
    return true;
}

int QueueLoop::run() {
    std::unique_lock lock(tasks_mutex_);
    for (;;) {
        if (tasks_.empty() && !exit_code_) {
            // The page's commands come in bursts: look for the next one for a moment before
            // sleeping, so it does not also wait for this thread to be woken.
            lock.unlock();
            common::spin_until(tasks_mutex_, kNextTaskSpin,
                               [&] { return exit_code_ || !tasks_.empty(); });
            lock.lock();
        }
        tasks_cv_.wait(lock, [&] { return exit_code_ || !tasks_.empty(); });
        if (exit_code_) break;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
    ended_ = true;
    // Tasks still queued are dropped; their posters see the loop ended and stop waiting.
    tasks_.clear();
    return *exit_code_;
}

void QueueLoop::quit(int code) {
    {
        std::lock_guard lock(tasks_mutex_);
        if (!exit_code_) exit_code_ = code;
    }
    tasks_cv_.notify_all();
}

bool QueueLoop::ended() const {
    std::lock_guard lock(tasks_mutex_);
    return ended_;
}

}  // namespace shell
