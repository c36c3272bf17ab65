#pragma once
// Which pages a pack's label depends on. The page records a pack, then asks for its label; a
// page closed or reloaded in between leaves a pack whose label job never starts. The watch
// notes the event streams open when the web road records a pack (the recording page holds one
// of them) and, once every one of them has lost its reader before the label job started, names
// the pack as left by its page: the list of packs without a label shows it in this run at once,
// with that reason. While another page stays open it cannot be told which page recorded it; the
// list then shows it once its grace has passed (operational::kUnsentLabelGrace).
//
// Every page is told "unlabelled-packs-changed" when a pack is left by its page, with
// {"recheckInMs": n} when a pack's grace ends n ms from now, so it asks for the list again.
//
// Thread-safe: packs are noted on the command threads, gone pages on the server's.

#include "core/operational/unlabelled_packs.h"
#include "webview/shell/events.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace lifecycle {

class PackLabelWatch : public std::enable_shared_from_this<PackLabelWatch> {
  public:
    using Clock = std::chrono::steady_clock;

    // Follows the gone readers of `hub`, which must outlive every stream it ends.
    static std::shared_ptr<PackLabelWatch> follow(shell::EventHub& hub);

    // The web road recorded `pack_id` while the pages of `streams` were open.
    void recorded(std::int64_t pack_id, std::vector<shell::StreamId> streams,
                  Clock::time_point now = Clock::now());
    // The reader of `stream` went away. Answers whether a pack was left by its page.
    bool page_gone(shell::StreamId stream, Clock::time_point now = Clock::now());
    // The packs whose every page went away within their grace, newest last.
    std::vector<std::int64_t> left_by_page() const;

  private:
    explicit PackLabelWatch(shell::EventHub& hub) : hub_(hub) {}

    struct Pending {
        std::int64_t pack_id;
        Clock::time_point recorded;
        std::vector<shell::StreamId> streams;
    };
    void forget_past_grace(Clock::time_point now);

    shell::EventHub& hub_;
    mutable std::mutex mutex_;
    std::deque<Pending> pending_;    // oldest first
    std::deque<std::int64_t> left_;  // oldest first, at most kMaxLeft
};

}  // namespace lifecycle
