#include "webview/lifecycle/pack_label_watch.h"

#include <algorithm>

namespace lifecycle {

namespace {

// The list shows the newest 50 packs; a few hundred left by their pages is far more than a
// line of reloads leaves within one run, and keeps the watch small.
constexpr std::size_t kMaxLeft = 256;

}  // namespace

std::shared_ptr<PackLabelWatch> PackLabelWatch::follow(shell::EventHub& hub) {
    std::shared_ptr<PackLabelWatch> watch(new PackLabelWatch(hub));
    hub.follow_gone_readers([weak = std::weak_ptr<PackLabelWatch>(watch)](shell::StreamId id) {
        if (auto self = weak.lock()) self->page_gone(id);
    });
    return watch;
}

void PackLabelWatch::forget_past_grace(Clock::time_point now) {
    // Past its grace a pack without a label job is listed by its age alone.
    while (!pending_.empty() && now - pending_.front().recorded >= operational::kUnsentLabelGrace)
        pending_.pop_front();
}

void PackLabelWatch::recorded(std::int64_t pack_id, std::vector<shell::StreamId> streams,
                              Clock::time_point now) {
    std::lock_guard lock(mutex_);
    forget_past_grace(now);
    // Recorded with no page open (a client without an event stream, or a page already gone):
    // nothing tells when its page goes, and its grace decides.
    if (streams.empty()) return;
    pending_.push_back({pack_id, now, std::move(streams)});
}

bool PackLabelWatch::page_gone(shell::StreamId stream, Clock::time_point now) {
    bool left = false;
    std::chrono::milliseconds recheck{0};
    {
        std::lock_guard lock(mutex_);
        forget_past_grace(now);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (std::erase(it->streams, stream) == 0) {
                ++it;
                continue;
            }
            if (!it->streams.empty()) {
                // Another page from then is still open: which one recorded it is unknown, so
                // the list asks again when the pack's grace is over.
                const auto ends = it->recorded + operational::kUnsentLabelGrace - now;
                recheck = std::max(recheck, std::chrono::ceil<std::chrono::milliseconds>(ends) +
                                                std::chrono::seconds(1));
                ++it;
                continue;
            }
            left = true;
            left_.push_back(it->pack_id);
            if (left_.size() > kMaxLeft) left_.pop_front();
            it = pending_.erase(it);
        }
    }
    if (left || recheck.count() > 0) {
        hub_.emit("unlabelled-packs-changed",
                  recheck.count() > 0 ? nlohmann::ordered_json{{"recheckInMs", recheck.count()}}
                                      : nlohmann::ordered_json(nullptr));
    }
    return left;
}

std::vector<std::int64_t> PackLabelWatch::left_by_page() const {
    std::lock_guard lock(mutex_);
    return {left_.begin(), left_.end()};
}

}  // namespace lifecycle
