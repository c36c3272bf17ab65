#pragma once
// The channels between callers and a printer worker: a bounded job queue that refuses at once
// when full or closed (a stuck printer must not pile up callers), and a one-shot completion
// that carries a job's outcome back. A completion whose sender is dropped without an answer
// reports that, so no caller waits for an answer that cannot come.

#include "core/common/spin.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace printer {

template <class T>
class BoundedQueue {
  public:
    enum class Push { queued, full, closed };

    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    Push try_push(T item) {
        {
            std::lock_guard lock(items_mutex_);
            if (closed_) return Push::closed;
            if (items_.size() >= capacity_) return Push::full;
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
        return Push::queued;
    }

    // Waits up to `timeout` for an item, looking for it without sleeping for the first `spin`.
    std::optional<T> pop_for(std::chrono::milliseconds timeout,
                             std::chrono::microseconds spin = std::chrono::microseconds::zero()) {
        common::spin_until(items_mutex_,
                           std::min<std::chrono::steady_clock::duration>(timeout, spin),
                           [&] { return !items_.empty(); });
        std::unique_lock lock(items_mutex_);
        if (!ready_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    bool empty() {
        std::lock_guard lock(items_mutex_);
        return items_.empty();
    }

    // Refuses every later push and hands back what is still queued.
    std::deque<T> close() {
        std::lock_guard lock(items_mutex_);
        closed_ = true;
        return std::exchange(items_, {});
    }

  private:
    const std::size_t capacity_;
    std::mutex items_mutex_;  // guards items_ and closed_
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

template <class T>
class OneShot {
    struct Shared {
        std::mutex value_mutex;  // guards value and dropped
        std::condition_variable done;
        std::optional<T> value;
        bool dropped = false;
    };

  public:
    class Sender {
      public:
        explicit Sender(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        ~Sender() {
            if (!shared_) return;
            {
                std::lock_guard lock(shared_->value_mutex);
                if (!shared_->value) shared_->dropped = true;
            }
            shared_->done.notify_all();
        }
        void send(T value) {
            if (!shared_) return;
            {
                std::lock_guard lock(shared_->value_mutex);
                shared_->value = std::move(value);
            }
            shared_->done.notify_all();
            shared_.reset();
        }

      private:
        std::shared_ptr<Shared> shared_;
    };

    enum class Wait { ready, dropped, timed_out };

    OneShot() : shared_(std::make_shared<Shared>()) {}
    Sender sender() { return Sender(shared_); }

    // The value, or why there is none. A delivery's answer usually comes within a few hundred
    // microseconds, and a sleeping caller then pays a wake-up on top of it: the caller looks
    // for the answer itself for a short while, yielding the processor, before it sleeps.
    std::pair<Wait, std::optional<T>> wait_for(std::chrono::milliseconds timeout) {
        common::spin_until(shared_->value_mutex,
                           std::min<std::chrono::steady_clock::duration>(timeout, kSpin),
                           [&] { return shared_->value || shared_->dropped; });
        std::unique_lock lock(shared_->value_mutex);
        shared_->done.wait_for(lock, timeout, [&] { return shared_->value || shared_->dropped; });
        if (shared_->value) return {Wait::ready, std::move(shared_->value)};
        return {shared_->dropped ? Wait::dropped : Wait::timed_out, std::nullopt};
    }

  private:
    static constexpr std::chrono::microseconds kSpin{500};
    std::shared_ptr<Shared> shared_;
};

}  // namespace printer
