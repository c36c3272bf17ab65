#pragma once
// The status command of a printer language, and which printers answer it: what the status
// queries learned, read by the TCP transport to prove a label was read (a printer reads its
// input in order, so its answer to a query sent after the label means it read the label).

#include "core/printer/model/text.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace printer::inline model {

// "~HS\r\n" for ZPL and image printers, ESC ! ? for TSPL; other languages have none.
inline std::optional<Bytes> status_command(std::string_view protocol) {
    if (protocol == "zpl" || protocol == "image") return Bytes{'~', 'H', 'S', '\r', '\n'};
    if (protocol == "tspl") return Bytes{0x1B, '!', '?'};
    return std::nullopt;
}

// Physical keys of the printers whose last status query was answered. Shared by the status
// queries and the printer workers; every call takes the lock.
class StatusAnswers {
  public:
    void record(const std::string& physical_key, bool answered) {
        std::lock_guard lock(mutex_);
        if (answered)
            keys_.insert(physical_key);
        else
            keys_.erase(physical_key);
    }
    bool answers(const std::string& physical_key) const {
        std::lock_guard lock(mutex_);
        return keys_.contains(physical_key);
    }

  private:
    mutable std::mutex mutex_;  // guards keys_
    std::set<std::string> keys_;
};

}  // namespace printer::inline model
