#pragma once
// The status command of a printer language, and which printers answer it: what the status
// queries learned, read by the TCP transport to prove a label was read (a printer reads its
// input in order, so its answer to a query sent after the label means it read the label).

#include "core/printer/model/device_config.h"
#include "core/printer/model/text.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace printer::inline model {

// "~HS\r\n" for ZPL and image printers, ESC ! ? for TSPL; other languages have none.
inline std::optional<Bytes> status_command(std::string_view protocol) {
    if (protocol == "zpl" || protocol == "image") return Bytes{'~', 'H', 'S', '\r', '\n'};
    if (protocol == "tspl") return Bytes{0x1B, '!', '?'};
    return std::nullopt;
}

// The printer's settings that what it answers holds for: all of them but the key of one job.
inline std::string status_settings(const PrinterDeviceConfig& config) {
    PrinterDeviceConfig settings = config;
    settings.job_idempotency_key.reset();
    return device_config_to_json(settings).dump();
}

// Whether each printer answers its status queries, by physical key and settings. A printer that
// answered once is one that answers for as long as its settings stay the same, also across
// starts (the keeper stores it, restore brings it back): a later query it left unanswered or
// answered late or with something unreadable must not let its labels be taken at its TCP's
// word, the weaker proof. A printer asked before a label in this run without answering is
// known not to answer until it does. Shared by the status queries and the printer workers;
// every call takes the lock.
class StatusAnswers {
  public:
    // Told once of each printer and settings newly found to answer.
    using Keeper =
        std::function<void(const std::string& physical_key, const std::string& settings)>;
    void keep_with(Keeper keeper) {
        std::lock_guard lock(mutex_);
        keeper_ = std::move(keeper);
    }
    // A printer that answered under these settings before this run.
    void restore(const std::string& physical_key, const std::string& settings) {
        std::lock_guard lock(mutex_);
        answered_[{physical_key, settings}] = true;
    }
    void record(const PrinterDeviceConfig& config, bool answered) {
        auto entry = std::make_pair(physical_key(config), status_settings(config));
        Keeper keeper;
        {
            std::lock_guard lock(mutex_);
            bool& known = answered_[entry];
            if (!answered || known) return;
            known = true;
            keeper = keeper_;
        }
        if (keeper) keeper(entry.first, entry.second);
    }
    bool answers(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        const auto it = answered_.find({physical_key(config), status_settings(config)});
        return it != answered_.end() && it->second;
    }
    // Answered, or asked before a label in this run.
    bool known(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        return answered_.contains({physical_key(config), status_settings(config)});
    }

    // A screen's question before the printer's first label is in flight from asking() until
    // asked() tells how it ended: the question the delivery asks before that label waits for it
    // (await_question) instead of asking a second one after it.
    void asking(const PrinterDeviceConfig& config) {
        std::lock_guard lock(mutex_);
        auto& flight = flights_[physical_key(config)];
        if (!flight) flight = std::make_shared<Flight>();
        ++flight->questions;
    }
    void asked(const PrinterDeviceConfig& config, bool answered) {
        {
            std::lock_guard lock(mutex_);
            const auto it = flights_.find(physical_key(config));
            if (it == flights_.end()) return;
            it->second->answered = it->second->answered || answered;
            if (--it->second->questions == 0) flights_.erase(it);
        }
        flight_ended_.notify_all();
    }
    // None when no question is in flight for the printer; else whether the questions in flight
    // got an answer, once they ended (or `bound` passed: then as far as they got).
    std::optional<bool> await_question(const PrinterDeviceConfig& config,
                                       std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        const auto it = flights_.find(physical_key(config));
        if (it == flights_.end()) return std::nullopt;
        const std::shared_ptr<Flight> flight = it->second;
        flight_ended_.wait_for(lock, bound, [&] { return flight->questions == 0; });
        return flight->answered;
    }

  private:
    struct Flight {
        int questions = 0;
        bool answered = false;
    };
    mutable std::mutex mutex_;  // guards everything below
    std::map<std::pair<std::string, std::string>, bool> answered_;
    Keeper keeper_;
    std::map<std::string, std::shared_ptr<Flight>> flights_;  // by physical key
    std::condition_variable flight_ended_;
};

}  // namespace printer::inline model
