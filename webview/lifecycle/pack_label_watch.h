#pragma once
// Which pages a pack's label depends on. The page records a pack, then asks for its label; a
// page closed or reloaded in between (an F5, the window's reload after an update, a renderer
// that died) leaves a pack whose label job never starts. The watch notes the event streams open
// when the web road records a pack (the recording page holds one of them) and, once every one
// of them has lost its reader, names the pack as left by its page: the list of packs without a
// label shows it in this run at once, with that reason, unless its label job did start.
//
// While another page from then stays open it cannot be told which page recorded it: the pack
// is named overdue once kUnsentLabelGrace has passed since its record with no job. A pack whose
// pages all stay open is never named: its label is on its way, however long the page draws it,
// and what becomes of it is the page's to tell.
//
// Every page is told "unlabelled-packs-changed" when a page went away that a pack of the watch
// depends on, with {"recheckInMs": n} when a pack's grace ends n ms from now, so that it asks
// for the list again then.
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

// From a record to its label job the page makes a few calls and draws the label once.
inline constexpr std::chrono::seconds kUnsentLabelGrace{30};

class PackLabelWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // A watch following the gone readers of `hub`, which must outlive every stream it ends.
    static std::shared_ptr<PackLabelWatch> follow(shell::EventHub& hub);

    // The web road recorded `pack_id` while the pages of `streams` were open.
    void recorded(std::int64_t pack_id, std::vector<shell::StreamId> streams,
                  Clock::time_point now = Clock::now());
    // The reader of `stream` went away.
    void page_gone(shell::StreamId stream, Clock::time_point now = Clock::now());
    // The packs to list if they still have no label job.
    operational::UnsentLabels unsent(Clock::time_point now = Clock::now()) const;

  private:
    explicit PackLabelWatch(shell::EventHub& hub) : hub_(hub) {}

    struct Pending {
        std::int64_t pack_id;
        Clock::time_point recorded;
        std::vector<shell::StreamId> streams;
        bool page_lost = false;  // a page open at its record went away
    };
    void forget_old(Clock::time_point now);

    shell::EventHub& hub_;
    mutable std::mutex mutex_;
    std::deque<Pending> pending_;       // oldest first
    std::deque<std::int64_t> left_;     // oldest first
    std::deque<std::int64_t> overdue_;  // past the watch's span, oldest first
};

}  // namespace lifecycle
