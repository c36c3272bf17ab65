#include "core/printer/cancel_keeper.h"

#include "core/printer/durable/spooler_cancels.h"
#include "core/printer/spooler/spooler.h"
#include "platform/thread/worker.h"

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

void SpoolerCancelKeeper::resume() {
    auto kept = durable::spooler_cancels(*store_);
    if (kept && !kept->empty()) wake();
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
    std::map<std::pair<std::string, std::int64_t>, std::string> last_error;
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
        auto kept = durable::spooler_cancels(*store_);
        bool left = !kept;
        if (kept)
            for (const auto& cancel : *kept) {
                if (stop.stop_requested()) return;
                auto settled = spooler::settle_cancel(cancel);
                if (settled) {
                    left |= !durable::drop_spooler_cancel(*store_, cancel);
                } else {
                    left = true;
                    // Written when the reason changes, not on every attempt.
                    auto& noted = last_error[{cancel.server, cancel.job_id}];
                    if (noted != settled.error().message) {
                        noted = settled.error().message;
                        (void)durable::note_spooler_cancel_attempt(*store_, cancel, noted);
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
