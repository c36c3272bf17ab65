#pragma once
// Events from the back end to the page. Each open event stream is one subscription with its
// own bounded queue; emit() copies the event into every queue and never blocks on a reader.
// A reader that falls more than `kMaxQueued` events behind is dropped (its stream ends and the
// page's event source reconnects) rather than letting the station's memory grow.
// Any thread may emit; the hub and each queue are guarded by their own mutexes.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class EventSubscription {
  public:
    static constexpr std::size_t kMaxQueued = 4096;

    // Waits up to `timeout` for the next event; the event is the SSE data line's JSON text
    // {"event":..,"payload":..}. Nothing: timed out. Ended: the hub closed or the reader was
    // too slow; the stream must end.
    struct Next {
        std::optional<std::string> data;
        bool ended = false;
    };
    Next wait_next(std::chrono::milliseconds timeout);

  private:
    friend class EventHub;
    void push(const std::string& data);
    void end();

    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::deque<std::string> queue_;
    bool ended_ = false;
};

class EventHub {
  public:
    std::shared_ptr<EventSubscription> subscribe();
    void unsubscribe(const std::shared_ptr<EventSubscription>& subscription);
    // payload null: the event carries no payload.
    // The payload's keys keep the order they were written in.
    void emit(const std::string& name, const nlohmann::ordered_json& payload = nullptr);
    // Ends every stream; later subscriptions end at once.
    void close();
    std::size_t subscriber_count() const;

  private:
    mutable std::mutex subscribers_mutex_;
    std::vector<std::shared_ptr<EventSubscription>> subscribers_;
    bool closed_ = false;
};

}  // namespace shell
