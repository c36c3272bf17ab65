#include "webview/lifecycle/pack_label_watch.h"

#include <algorithm>

namespace lifecycle {

namespace {

// A page records its packs one after another, so the pack it left is among its newest: a few
// hundred of them are far more than a line's reloads leave within one run.
constexpr std::size_t kMaxLeft = 256;
// A pack whose pages stayed open this long is the page's own to tell about; the watch lets it
// go so that a page open all day does not make it grow.
constexpr auto kWatchSpan = std::chrono::minutes(10);
constexpr std::size_t kMaxPending = 4096;

}  // namespace

std::shared_ptr<PackLabelWatch> PackLabelWatch::follow(shell::EventHub& hub) {
    std::shared_ptr<PackLabelWatch> watch(new PackLabelWatch(hub));
    hub.follow_gone_readers([weak = std::weak_ptr<PackLabelWatch>(watch)](shell::StreamId id) {
        if (auto self = weak.lock()) self->page_gone(id);
    });
    return watch;
}

void PackLabelWatch::forget_old(Clock::time_point now) {
    while (!pending_.empty() &&
           (now - pending_.front().recorded >= kWatchSpan || pending_.size() > kMaxPending)) {
        // One that a gone page may have left stays named overdue.
        if (pending_.front().page_lost) {
            overdue_.push_back(pending_.front().pack_id);
            if (overdue_.size() > kMaxLeft) overdue_.pop_front();
        }
        pending_.pop_front();
    }
}

void PackLabelWatch::recorded(std::int64_t pack_id, std::vector<shell::StreamId> streams,
                              Clock::time_point now) {
    // Recorded with no page open (a client without an event stream, or a page already gone):
    // nothing tells when its page goes.
    if (streams.empty()) return;
    std::lock_guard lock(mutex_);
    pending_.push_back({pack_id, now, std::move(streams)});
    forget_old(now);
}

void PackLabelWatch::page_gone(shell::StreamId stream, Clock::time_point now) {
    bool changed = false;
    std::chrono::milliseconds recheck{0};
    {
        std::lock_guard lock(mutex_);
        forget_old(now);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (std::erase(it->streams, stream) == 0) {
                ++it;
                continue;
            }
            changed = true;
            if (it->streams.empty()) {
                left_.push_back(it->pack_id);
                if (left_.size() > kMaxLeft) left_.pop_front();
                it = pending_.erase(it);
                continue;
            }
            // Another page from then is still open: which one recorded it is unknown, and the
            // list asks again when the pack's grace is over.
            it->page_lost = true;
            const auto ends = it->recorded + kUnsentLabelGrace - now;
            if (ends > Clock::duration::zero()) {
                recheck = std::max(recheck, std::chrono::ceil<std::chrono::milliseconds>(ends) +
                                                std::chrono::milliseconds(500));
            }
            ++it;
        }
    }
    if (!changed) return;
    hub_.emit("unlabelled-packs-changed",
              recheck.count() > 0 ? nlohmann::ordered_json{{"recheckInMs", recheck.count()}}
                                  : nlohmann::ordered_json(nullptr));
}

operational::UnsentLabels PackLabelWatch::unsent(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    operational::UnsentLabels out;
    out.page_closed.assign(left_.begin(), left_.end());
    out.overdue.assign(overdue_.begin(), overdue_.end());
    for (const auto& pending : pending_) {
        if (pending.page_lost && now - pending.recorded >= kUnsentLabelGrace)
            out.overdue.push_back(pending.pack_id);
    }
    return out;
}

}  // namespace lifecycle
