/*
 * Both ends share one mutex-guarded state, so a send either queues before the receiver's
 * destructor closes the channel or returns false.
 */
#include "native/native_runtime/frame/result_channel.h"

namespace native_runtime {

bool ResultSender::send(RuntimeMessage message) const {
    std::lock_guard lock(state_->queue_mutex);
    if (!state_->open) return false;
    state_->queue.push_back(std::move(message));
    return true;
}

ResultReceiver::~ResultReceiver() {
    // A moved-from receiver holds no state; its successor keeps the channel open.
    if (!state_) return;
    std::lock_guard lock(state_->queue_mutex);
    state_->open = false;
    state_->queue.clear();
}

std::vector<RuntimeMessage> ResultReceiver::drain() {
    std::deque<RuntimeMessage> taken;
    {
        std::lock_guard lock(state_->queue_mutex);
        // Only the swap needs the lock; senders needn't wait while messages move into the vector.
        taken.swap(state_->queue);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::pair<ResultSender, ResultReceiver> make_result_channel() {
    auto state = std::make_shared<detail::ChannelState>();
    return {ResultSender(state), ResultReceiver(state)};
}

}  // namespace native_runtime
