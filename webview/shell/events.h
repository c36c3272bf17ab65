#pragma once
// Events from the back end to the page. Each open event stream is one subscription with its
// own bounded queue; emit() copies the event into every queue and never blocks on a reader.
// A reader that falls more than `kMaxQueued` events behind is dropped (its stream ends and the
// page's event source reconnects) rather than letting the station's memory grow.
// Any thread may emit; the hub and each queue are guarded by their own mutexes.
//
// Each stream has an id of its own. A page holds its stream open for as long as it lives, so a
// stream whose reader went away (the page was closed or reloaded, its renderer died) tells the
// station that the page is gone; the hub passes that on to whoever follows it.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell {

using StreamId = std::uint64_t;

class EventSubscription {
  public:
    static constexpr std::size_t kMaxQueued = 4096;

    StreamId id() const { return id_; }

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

    StreamId id_ = 0;
    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::deque<std::string> queue_;
    bool ended_ = false;
};

class EventHub {
  public:
    std::shared_ptr<EventSubscription> subscribe();
    // `reader_gone`: the stream ended because its reader went away, not because the hub ended
    // it; the followers of gone readers are told, on the calling thread, outside the hub's lock.
    void unsubscribe(const std::shared_ptr<EventSubscription>& subscription,
                     bool reader_gone = false);
    // The ids of the streams open now.
    std::vector<StreamId> open_streams() const;
    // `gone` is called with the id of every stream whose reader went away from now on. It may
    // emit.
    void follow_gone_readers(std::function<void(StreamId)> gone);
    // payload null: the event carries no payload.
    // The payload's keys keep the order they were written in.
    void emit(const std::string& name, const nlohmann::ordered_json& payload = nullptr);
    // Ends every stream; later subscriptions end at once.
    void close();
    std::size_t subscriber_count() const;

  private:
    mutable std::mutex subscribers_mutex_;
    std::vector<std::shared_ptr<EventSubscription>> subscribers_;
    std::vector<std::function<void(StreamId)>> gone_followers_;
    StreamId next_id_ = 1;
    bool closed_ = false;
};

}  // namespace shell
