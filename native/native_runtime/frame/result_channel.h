#pragma once
// The result channel: an unbounded multi-producer queue of RuntimeMessage with one receiver,
// the tick on the UI thread. A send never blocks; a message sent after the receiver is gone is
// dropped. Senders are cheap to copy and may be used from any thread.

#include "native/native_runtime/frame/messages.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace native_runtime {

namespace detail {
struct ChannelState {
    std::mutex queue_mutex;  // guards queue and open
    std::deque<RuntimeMessage> queue;
    bool open = true;
};
}  // namespace detail

class ResultSender {
  public:
    // False when the receiver is gone and the message was dropped.
    bool send(RuntimeMessage message) const;

  private:
    friend std::pair<class ResultSender, class ResultReceiver> make_result_channel();
    explicit ResultSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ChannelState> state_;
};

class ResultReceiver {
  public:
    ResultReceiver(ResultReceiver&&) = default;
    ResultReceiver& operator=(ResultReceiver&&) = default;
    ~ResultReceiver();

    // Everything queued so far, in arrival order.
    std::vector<RuntimeMessage> drain();

  private:
    friend std::pair<ResultSender, ResultReceiver> make_result_channel();
    explicit ResultReceiver(std::shared_ptr<detail::ChannelState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::ChannelState> state_;
};

std::pair<ResultSender, ResultReceiver> make_result_channel();

}  // namespace native_runtime
