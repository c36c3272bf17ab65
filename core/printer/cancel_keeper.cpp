#include "core/printer/cancel_keeper.h"

#include "core/printer/durable/spooler_cancels.h"
#include "core/printer/spooler/spooler.h"
#include "platform/thread/worker.h"

#include <fmt/format.h>
#include <map>

namespace printer {

void SpoolerCancelKeeper::keep(const SpoolerCancel& cancel) {
    if (!durable::keep_spooler_cancel(*store_, cancel)) {
        // This run still asks until the spooler confirms, though a restart cannot.
        std::lock_guard lock(mutex_);
        unstored_.push_back(cancel);
    }
    wake();
}

void SpoolerCancelKeeper::resume(std::shared_ptr<common::RuntimeEventSink> log) {
    {
        std::lock_guard lock(mutex_);
        log_ = std::move(log);
    }
    auto kept = durable::spooler_cancels(*store_);
    if (kept && !kept->empty()) wake();
}

void SpoolerCancelKeeper::prune() {
    const std::int64_t bound =
        std::chrono::duration_cast<std::chrono::milliseconds>(kKeptFor).count();
    auto pruned = durable::prune_spooler_cancels(*store_, durable::now_ms() - bound);
    if (!pruned || pruned->empty()) return;
    std::shared_ptr<common::RuntimeEventSink> log;
    {
        std::lock_guard lock(mutex_);
        log = log_;
    }
    if (!log) return;
    for (const auto& kept : *pruned)
        log->log("printer", "WARN",
                 fmt::format("spooler cancel no longer kept after {} h unconfirmed: server={} "
                             "queue={} job={} title={}; should that scheduler still hold the job, "
                             "it may print",
                             kKeptFor.count(), kept.cancel.server, kept.cancel.queue,
                             kept.stored_id, kept.cancel.title));
}

void SpoolerCancelKeeper::wake() {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    owed_ = true;
    if (!thread_) {
        auto thread = platform::thread::start_worker(
            "morvenkast-spooler-cancel", [this](std::stop_token stop) { run(std::move(stop)); });
        if (thread) thread_ = std::move(*thread);
    }
    changed_.notify_all();
}

void SpoolerCancelKeeper::stop() {
    std::optional<std::jthread> thread;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        thread = std::exchange(thread_, std::nullopt);
    }
    if (thread) {
        thread->request_stop();
        thread->join();
    }
}

void SpoolerCancelKeeper::run(std::stop_token stop) {
    std::map<std::int64_t, std::string> last_error;  // by row
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return owed_; })) return;
            owed_ = false;
        }
        std::vector<SpoolerCancel> unstored;
        {
            std::lock_guard lock(mutex_);
            unstored = std::exchange(unstored_, {});
        }
        for (auto& cancel : unstored) {
            if (spooler::settle_cancel(cancel)) continue;
            std::lock_guard lock(mutex_);
            unstored_.push_back(std::move(cancel));
        }
        prune();
        auto kept = durable::kept_spooler_cancels(*store_);
        bool left = !kept;
        if (kept)
            for (const auto& [row, cancel, stored_id, kept_at_ms] : *kept) {
                if (stop.stop_requested()) return;
                auto settled = spooler::settle_cancel(cancel);
                if (settled) {
                    left |= !durable::drop_spooler_cancel(*store_, row);
                } else {
                    left = true;
                    // Written when the reason changes, not on every attempt.
                    auto& noted = last_error[row];
                    if (noted != settled.error().message) {
                        noted = settled.error().message;
                        (void)durable::note_spooler_cancel_attempt(*store_, row, noted);
                    }
                }
            }
        {
            std::lock_guard lock(mutex_);
            left |= !unstored_.empty();
        }
        if (!left) continue;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, stop, kRetryEvery, [] { return false; });
        owed_ = true;
    }
}

}  // namespace printer
