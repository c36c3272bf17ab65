#include "webview/shell/events.h"

#include <algorithm>

namespace shell {

EventSubscription::Next EventSubscription::wait_next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_mutex_);
    queue_cv_.wait_for(lock, timeout, [&] { return ended_ || !queue_.empty(); });
    if (ended_) return {std::nullopt, true};
    if (queue_.empty()) return {};
    Next next{std::move(queue_.front()), false};
    queue_.pop_front();
    return next;
}

void EventSubscription::push(const std::string& data) {
    {
        std::lock_guard lock(queue_mutex_);
        if (ended_) return;
        if (queue_.size() >= kMaxQueued) {
            ended_ = true;
            queue_.clear();
        } else {
            queue_.push_back(data);
        }
    }
    queue_cv_.notify_all();
}

void EventSubscription::end() {
    {
        std::lock_guard lock(queue_mutex_);
        ended_ = true;
    }
    queue_cv_.notify_all();
}

std::shared_ptr<EventSubscription> EventHub::subscribe() {
    auto subscription = std::make_shared<EventSubscription>();
    std::lock_guard lock(subscribers_mutex_);
    subscription->id_ = next_id_++;
    if (closed_) {
        subscription->end();
    } else {
        subscribers_.push_back(subscription);
    }
    return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<EventSubscription>& subscription,
                           bool reader_gone) {
    std::vector<std::function<void(StreamId)>> followers;
    {
        std::lock_guard lock(subscribers_mutex_);
        std::erase(subscribers_, subscription);
        if (reader_gone) followers = gone_followers_;
    }
    // Outside the lock: a follower may emit.
    for (const auto& gone : followers) gone(subscription->id());
}

std::vector<StreamId> EventHub::open_streams() const {
    std::lock_guard lock(subscribers_mutex_);
    std::vector<StreamId> ids;
    ids.reserve(subscribers_.size());
    for (const auto& subscriber : subscribers_) ids.push_back(subscriber->id());
    return ids;
}

void EventHub::follow_gone_readers(std::function<void(StreamId)> gone) {
    std::lock_guard lock(subscribers_mutex_);
    gone_followers_.push_back(std::move(gone));
}

void EventHub::emit(const std::string& name, const nlohmann::ordered_json& payload) {
    const std::string data = nlohmann::ordered_json{{"event", name}, {"payload", payload}}.dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::lock_guard lock(subscribers_mutex_);
    for (const auto& subscriber : subscribers_) subscriber->push(data);
}

void EventHub::close() {
    std::lock_guard lock(subscribers_mutex_);
    closed_ = true;
    for (const auto& subscriber : subscribers_) subscriber->end();
    subscribers_.clear();
}

std::size_t EventHub::subscriber_count() const {
    std::lock_guard lock(subscribers_mutex_);
    return subscribers_.size();
}

}  // namespace shell
