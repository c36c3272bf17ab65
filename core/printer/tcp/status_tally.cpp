/*
 * Cuts the status bytes of a connection into whole answers, keeping a running count and only the
 * latest ones, and turns that count into pairs once single TSPL bytes outnumber what the queries
 * allow.
 */
#include "core/printer/tcp/status_tally.h"

#include <algorithm>

namespace printer::tcp {

void StatusTally::take(std::string_view protocol, std::span<const std::uint8_t> bytes) {
    const bool tspl = protocol == "tspl";
    for (const std::uint8_t b : bytes) {
        partial.push_back(b);
        if (!tspl) {
            // The count moves only on an ETX, so other bytes just collect in `partial`.
            if (b != 0x03 || ++partial_ends < 3) continue;
        } else if (partial.size() < copies) {
            continue;
        }
        if (tspl && copies == 1) earlier_ = std::move(previous);
        previous = std::move(last);
        last = std::move(partial);
        partial.clear();
        partial_ends = 0;
        ++answers;
        // One byte more than the queries allow: read as a printer that sends every byte twice.
        if (tspl && copies == 1 && too_many()) count_in_pairs();
    }
}

void StatusTally::count_in_pairs() {
    // Each byte so far was a whole answer: `last`, `previous` and `earlier_` hold the latest.
    copies = 2;
    // With 1 query, 3 single bytes are too many: the first two become one answer and the third
    // waits in `partial` as half of the next. With 2 queries, 4 bytes become two answers.
    const bool odd = answers % 2 == 1;
    answers /= 2;
    Bytes pair = odd ? std::move(earlier_) : std::move(previous);
    pair.insert(pair.end(), (odd ? previous : last).begin(), (odd ? previous : last).end());
    partial = odd ? std::move(last) : Bytes{};
    last = std::move(pair);
    previous.clear();
    earlier_.clear();
}

bool StatusTally::stray() const {
    // Line ends trailing a ZPL answer are not the start of another.
    return std::any_of(partial.begin(), partial.end(), [](std::uint8_t b) {
        return b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != ' ';
    });
}

Bytes StatusTally::latest(std::string_view protocol) const {
    if (answers == 0) return {};
    // After a first TSPL byte `previous` is still empty, so one byte is returned.
    Bytes all = protocol == "tspl" && copies == 1 ? previous : Bytes{};
    all.insert(all.end(), last.begin(), last.end());
    return all;
}

Bytes StatusTally::answer(std::string_view protocol) const {
    Bytes all = latest(protocol);
    if (stray()) all.insert(all.end(), partial.begin(), partial.end());
    return all;
}

}  // namespace printer::tcp
