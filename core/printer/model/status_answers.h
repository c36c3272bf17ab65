#pragma once
// The status command of a printer language, and which printers answer it: what the status
// queries learned, read by the TCP transport to prove a label was read (a printer reads its
// input in order, so its answer to a query sent after the label means it read the label).

#include "core/printer/model/device_config.h"
#include "core/printer/model/receipt.h"
#include "core/printer/model/text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// How a printer answered the queries of one status question asked as they are asked behind a
// label (two at once, counted as the proof behind a label counts them).
enum class StatusAnswering {
    each_query,    // each query once, readably: its answers prove its labels
    cannot_prove,  // in another rhythm (once per chunk, only the first query, every query
                   // twice) or with bytes that are no status answer
    none,          // nothing within the wait
};

// The report's form of it: "each-query", "cannot-prove", "none".
inline std::string status_answering_text(StatusAnswering found) {
    switch (found) {
        case StatusAnswering::each_query:
            return "each-query";
        case StatusAnswering::cannot_prove:
            return "cannot-prove";
        case StatusAnswering::none:
            break;
    }
    return "none";
}
inline StatusAnswering status_answering(std::string_view text) {
    if (text == "each-query") return StatusAnswering::each_query;
    if (text == "cannot-prove") return StatusAnswering::cannot_prove;
    return StatusAnswering::none;
}

// Whether each printer answers its status queries so that its answers prove its labels, by
// physical key, with the settings it was found so under. A printer found to answer stays so
// across starts (the keeper stores it, restore brings it back) for as long as its settings
// stay the same: a later query it left unanswered or answered late or unreadably must not let
// its labels be taken at its TCP's word, the weaker proof; only a question that waits as long
// as the answer behind a label (the printer checks of the settings and diagnostics screens,
// the question before a first label) finds it no longer does (see Asker). A change of its settings
// drops what was learned, so settings put back later find nothing stale. A printer asked in this
// run whose answers cannot prove a label is known not to answer until it is found to. Shared by the
// status queries and the printer workers; every call takes the lock.
class StatusAnswers {
  public:
    // Stores (keep) and drops (forget) what was learned of a printer.
    struct Keeper {
        std::function<void(const std::string& physical_key, const std::string& settings)> keep;
        std::function<void(const std::string& physical_key)> forget;
    };
    void keep_with(Keeper keeper) {
        std::lock_guard lock(mutex_);
        keeper_ = std::move(keeper);
    }
    // A printer that answered under these settings before this run.
    void restore(const std::string& physical_key, const std::string& settings) {
        std::lock_guard lock(mutex_);
        learned_[physical_key] = {settings, true, true};
    }
    // Who asked: the printer chip's short poll can only find that a printer answers; a printer
    // check (settings, diagnostics, a screen before its printer's first label) waits as long as
    // the answer behind a label, and silence there makes the printer unknown again, asked anew
    // before its next label; the question before a first label decides for the run.
    enum class Asker { poll, check, first_label };
    void record(const PrinterDeviceConfig& config, StatusAnswering found, Asker asker) {
        const bool answers = found == StatusAnswering::each_query;
        if (!answers && asker == Asker::poll) return;
        const bool forget_only = found == StatusAnswering::none && asker == Asker::check;
        std::string key = physical_key(config);
        std::string settings = status_settings(config);
        std::function<void()> tell;
        {
            std::lock_guard lock(mutex_);
            const auto it = learned_.find(key);
            const bool was_stored = it != learned_.end() && it->second.stored;
            if (answers && was_stored && it->second.settings == settings) {
                it->second.told_silent = false;
                return;
            }
            if (forget_only) {
                if (it != learned_.end()) learned_.erase(it);
            } else {
                learned_[key] = {settings, answers, answers, false,
                                 found == StatusAnswering::cannot_prove};
            }
            if (answers && keeper_.keep)
                tell = [k = keeper_.keep, key, settings] { k(key, settings); };
            else if (!answers && was_stored && keeper_.forget)
                tell = [f = keeper_.forget, key] { f(key); };
        }
        if (tell) tell();
    }
    bool answers(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        const Learned* found = find(config);
        return found && found->answers;
    }
    // Found, under these settings, to answer readably in a rhythm that cannot prove a label: its
    // labels go by its TCP, but what its answers say of its state still counts.
    bool answers_unprovably(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        const Learned* found = find(config);
        return found && !found->answers && found->readable;
    }
    // A TSPL printer found, by a question or on a connection, to send each status answer in
    // `bytes` bytes: 1, or 2 for one that sends every status byte twice (the byte and its copy
    // are one answer, so a later connection counts them in pairs from its start and no copy on
    // its way passes for the answer behind a label). For this run and these settings: until it
    // is known, the first label of a connection is proved only by more answers than a status it
    // sent unasked and its copy could make (see StatusTally).
    void answers_in(const PrinterDeviceConfig& config, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        const Printer& printer = printer_of(config);
        const auto it = learned_.find(printer.key);
        if (it != learned_.end() && it->second.settings == printer.settings)
            it->second.answer_bytes = bytes;
    }
    // 1 or 2 as found above; 0 while not known in this run.
    std::size_t answer_bytes(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        const Learned* found = find(config);
        return found ? found->answer_bytes : 0;
    }
    // Found to answer or not, under these settings.
    bool known(const PrinterDeviceConfig& config) const {
        std::lock_guard lock(mutex_);
        return find(config) != nullptr;
    }
    // A printer known to answer whose answers behind a label did not prove it: true the first
    // time since it was last found to answer, so that the screen tells it once.
    bool fell_silent(const PrinterDeviceConfig& config) {
        std::lock_guard lock(mutex_);
        auto it = learned_.find(physical_key(config));
        if (it == learned_.end() || !it->second.answers || it->second.told_silent) return false;
        it->second.told_silent = true;
        return true;
    }
    // The printers' settings changed: what was learned of a printer configured otherwise now
    // (or no longer) goes, here and in the store.
    void keep_only(const std::vector<PrinterDeviceConfig>& configs) {
        std::vector<std::string> dropped;
        std::function<void(const std::string&)> forget;
        {
            std::lock_guard lock(mutex_);
            for (auto it = learned_.begin(); it != learned_.end();) {
                const bool same = std::any_of(configs.begin(), configs.end(), [&](const auto& c) {
                    return physical_key(c) == it->first &&
                           status_settings(c) == it->second.settings;
                });
                if (same) {
                    ++it;
                    continue;
                }
                if (it->second.stored) dropped.push_back(it->first);
                it = learned_.erase(it);
            }
            forget = keeper_.forget;
        }
        if (forget)
            for (const auto& key : dropped) forget(key);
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
    void asked(const PrinterDeviceConfig& config, StatusAnswering found) {
        {
            std::lock_guard lock(mutex_);
            const auto it = flights_.find(physical_key(config));
            if (it == flights_.end()) return;
            // Of several questions in flight the one that found most counts: an answer that
            // proves labels over one that cannot, either over none.
            auto& best = it->second->found;
            if (found == StatusAnswering::each_query ||
                (found == StatusAnswering::cannot_prove && best == StatusAnswering::none))
                best = found;
            if (--it->second->questions == 0) flights_.erase(it);
        }
        flight_ended_.notify_all();
    }
    // None when no question is in flight for the printer; else how the printer answered the
    // questions in flight, once they ended (or `bound` passed: then as far as they got).
    std::optional<StatusAnswering> await_question(const PrinterDeviceConfig& config,
                                                  std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        const auto it = flights_.find(physical_key(config));
        if (it == flights_.end()) return std::nullopt;
        const std::shared_ptr<Flight> flight = it->second;
        flight_ended_.wait_for(lock, bound, [&] { return flight->questions == 0; });
        return flight->found;
    }

    // What a readable status answer of the printer said of its state: a poll, a printer check,
    // the question before a first label, the answers behind and after a label all tell it. By
    // physical key alone: the state is the printer's, whatever its settings.
    void said(const PrinterDeviceConfig& config, PrinterHold hold) {
        std::lock_guard lock(mutex_);
        Said& s = said_[physical_key(config)];
        s.latest = hold;
        s.latest_at = ++said_count_;
        if (hold != PrinterHold::none) {
            s.stopped = hold;
            s.stopped_at = s.latest_at;
        }
    }
    // Marks a moment: what the printer says from now on was said after it.
    std::uint64_t said_mark() const {
        std::lock_guard lock(mutex_);
        return said_count_;
    }
    // Whether a label judged by the printer's TCP waits in a stopped printer: it said it was
    // stopped at any point since `mark` (the start of the label's road), or it said so last,
    // whenever that was. The stop it told last, then.
    std::optional<PrinterHold> stopped_since(const PrinterDeviceConfig& config,
                                             std::uint64_t mark) const {
        std::lock_guard lock(mutex_);
        const auto it = said_.find(physical_key(config));
        if (it == said_.end()) return std::nullopt;
        const Said& s = it->second;
        if (s.stopped_at > mark || (s.latest_at > 0 && s.latest != PrinterHold::none))
            return s.stopped;
        return std::nullopt;
    }

  private:
    struct Said {
        PrinterHold latest = PrinterHold::none;
        std::uint64_t latest_at = 0;              // 0: never
        PrinterHold stopped = PrinterHold::none;  // the last stop it told
        std::uint64_t stopped_at = 0;
    };
    struct Learned {
        std::string settings;
        bool answers = false;
        bool stored = false;  // kept in the store
        bool told_silent = false;
        bool readable = false;         // answers, though not so that they prove a label
        std::size_t answer_bytes = 0;  // of one TSPL answer, once known in this run
    };
    const Learned* find(const PrinterDeviceConfig& config) const {
        const Printer& printer = printer_of(config);
        const auto it = learned_.find(printer.key);
        if (it == learned_.end() || it->second.settings != printer.settings) return nullptr;
        return &it->second;
    }
    // Every label looks here several times with one printer's settings, whose text is a whole
    // configuration in JSON: the key and text of the printer looked up last are kept.
    struct Printer {
        PrinterDeviceConfig config;  // without a job's key
        std::string key;
        std::string settings;
    };
    const Printer& printer_of(const PrinterDeviceConfig& config) const {
        PrinterDeviceConfig settings = config;
        settings.job_idempotency_key.reset();
        if (!last_printer_ || last_printer_->config != settings) {
            std::string key = physical_key(settings);
            std::string text = status_settings(settings);
            last_printer_ = Printer{std::move(settings), std::move(key), std::move(text)};
        }
        return *last_printer_;
    }

    struct Flight {
        int questions = 0;
        StatusAnswering found = StatusAnswering::none;
    };
    mutable std::mutex mutex_;  // guards everything below
    std::map<std::string, Learned> learned_;
    Keeper keeper_;
    std::map<std::string, std::shared_ptr<Flight>> flights_;  // by physical key
    mutable std::optional<Printer> last_printer_;
    std::map<std::string, Said> said_;  // by physical key
    std::uint64_t said_count_ = 0;      // the answers told to said(), in all
    std::condition_variable flight_ended_;
};

}  // namespace printer::inline model
