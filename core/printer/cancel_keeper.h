#pragma once
// Keeps asking the spooler to cancel the system-printer jobs the station gave up on until it
// confirms each, on its own thread "morvenkast-spooler-cancel": a scheduler that was down or
// silent when the station gave up would otherwise print the job when it comes back. The
// cancels are kept in the print store first, so a restart picks them up again (resume).
// The thread runs only while cancels are owed; every kRetryEvery it tries each of them once.
// A cancel kept longer than kKeptFor ends with a log line: a scheduler gone for a day is gone,
// and asking it for ever would cost the station's processor for its whole life.

#include "core/common/event_sink.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/spooler_cancel.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace printer {

class SpoolerCancelKeeper {
  public:
    static constexpr std::chrono::milliseconds kRetryEvery{500};
    static constexpr std::chrono::hours kKeptFor{24};

    explicit SpoolerCancelKeeper(std::shared_ptr<durable::DurableStore> store)
        : store_(std::move(store)) {}
    ~SpoolerCancelKeeper() { stop(); }
    SpoolerCancelKeeper(const SpoolerCancelKeeper&) = delete;
    SpoolerCancelKeeper& operator=(const SpoolerCancelKeeper&) = delete;

    // Stores the cancel and makes sure it is asked again; callable from any thread.
    void keep(const SpoolerCancel& cancel);
    // Asks again the cancels an earlier run left in the store, if any; `log` receives the
    // keeper's log lines from now on.
    void resume(std::shared_ptr<common::RuntimeEventSink> log);
    // Ends the thread (the cancels stay stored).
    void stop();

  private:
    void wake();
    void run(std::stop_token stop);
    // Ends the cancels kept longer than kKeptFor, each with a log line.
    void prune();

    std::shared_ptr<durable::DurableStore> store_;
    std::mutex mutex_;  // guards everything below
    std::condition_variable_any changed_;
    bool owed_ = false;
    bool stopped_ = false;
    std::vector<SpoolerCancel> unstored_;  // cancels the store could not take
    std::shared_ptr<common::RuntimeEventSink> log_;
    std::optional<std::jthread> thread_;
};

}  // namespace printer
