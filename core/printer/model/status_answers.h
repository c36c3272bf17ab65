#pragma once
// The status command of a printer language, and which printers answer it: what the status
// queries learned, read by the TCP transport to prove a label was read (a printer reads its
// input in order, so its answer to a query sent after the label means it read the label).

#include "core/printer/model/text.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace printer::inline model {

// "~HS\r\n" for ZPL and image printers, ESC ! ? for TSPL; other languages have none.
inline std::optional<Bytes> status_command(std::string_view protocol) {
    if (protocol == "zpl" || protocol == "image") return Bytes{'~', 'H', 'S', '\r', '\n'};
    if (protocol == "tspl") return Bytes{0x1B, '!', '?'};
    return std::nullopt;
}

// Whether each printer answers its status queries, by physical key; a printer not yet asked in
// this run is not known. A printer that answered once in this run stays one that answers: a
// later query it left unanswered, or answered with something unreadable, must not let its labels
// be taken at its TCP's word, the weaker proof. Shared by the status queries and the printer
// workers; every call takes the lock.
class StatusAnswers {
  public:
    void record(const std::string& physical_key, bool answered) {
        std::lock_guard lock(mutex_);
        answered_[physical_key] |= answered;
    }
    bool answers(const std::string& physical_key) const {
        std::lock_guard lock(mutex_);
        const auto it = answered_.find(physical_key);
        return it != answered_.end() && it->second;
    }
    bool known(const std::string& physical_key) const {
        std::lock_guard lock(mutex_);
        return answered_.contains(physical_key);
    }

  private:
    mutable std::mutex mutex_;  // guards answered_
    std::map<std::string, bool> answered_;
};

}  // namespace printer::inline model
